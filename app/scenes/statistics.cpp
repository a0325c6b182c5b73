#include "scenes/statistics.h"

#include "lib/alert.h"
#include "lib/btn.h"
#include "lib/results.h"
#include "lib/topBar.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/tableview.h"

namespace vastelo {

using namespace platform;

namespace {

const QString kChapterList = QStringLiteral("level1");
constexpr double kRowHeight = 54;
constexpr double kNameSize = 16 * 0.88;
constexpr double kTimeSize = 16 * 0.6;
constexpr double kIconSize = 14;

const Color kRightBlue = Color::rgb255(60, 140, 230);
const Color kWrongRed = Color::rgb255(230, 80, 80);

} // namespace

StatisticsScene::StatisticsScene(Context &ctx) : m_ctx(ctx) {}

double StatisticsScene::r() const
{
    return m_ctx.stage.metrics().aspectFactor;
}

void StatisticsScene::willShow()
{
    Globals &g = m_ctx.g;
    g.previousPage = kChapterList;
    view()->clear();
    m_results = loadResults(m_ctx.store, g.select0, g.select1);

    auto *background = new Rect(view(), 160, 240, 320, 480);
    background->setFillColor(g.darkMode() ? Color::rgb255(25, 28, 40) : Color::grey(1));
    buildList();
    addTopBar(g, QStringLiteral("成績統計"), 160, view());
    backBtn(
        m_ctx, [this] { composer().gotoScene(m_ctx.g.previousPage.value_or(kChapterList)); },
        view());
    buildClearButton();
}

void StatisticsScene::didShow()
{
    const QString previous = composer().previousName();
    if (!previous.isEmpty() && previous != name())
        composer().removeScene(previous);
}

void StatisticsScene::buildList()
{
    const Globals &g = m_ctx.g;
    const double top = g.topBgY0 + g.topBgY;
    TableViewOptions o;
    o.scroll.top = top;
    o.scroll.height = std::max(0.0, 480 - g.bottomHeight - top);
    o.onRowRender = [this](TableRow &row) { drawRow(row); };
    m_list = new TableView(view(), o);
    m_list->setObjectName(QStringLiteral("statisticsList"));

    const bool dark = g.darkMode();
    const Color theme{g.rgb1, g.rgb2, g.rgb3, 1};
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        TableRow row;
        row.height = kRowHeight * r();
        row.rowColor = dark ? Color::rgb255(25, 28, 40) : Color::grey(1);
        // A pressed row is tinted with the theme colour; a tap does nothing else.
        row.rowColorOver = Color{theme.r, theme.g, theme.b, dark ? 0.45 : 0.25};
        row.lineColor = dark ? Color::grey(0.25) : Color::grey(0.88);
        row.params = int(i);
        m_list->insertRow(row);
    }
}

void StatisticsScene::drawRow(TableRow &row)
{
    const int i = row.params.toInt();
    if (i < 0 || std::size_t(i) >= m_results.size())
        return;
    const StatisticsResult &res = m_results[std::size_t(i)];
    const bool dark = m_ctx.g.darkMode();
    Group *v = row.view;
    const Color text = dark ? Color::grey(0.92) : Color::grey(0.12);
    const double lower = 38 * r();

    auto *name = new Text(v, results::statisticsRowName(res.n, m_ctx.g.statisticsLastWord), 8,
                          5 * r(), TextOptions{Font::Sans, kNameSize, 310, TextAlign::Left});
    name->setAnchor(0, 0);
    name->setColor(text);

    auto *time = new Text(v, res.t, 8, lower, TextOptions{Font::Sans, kTimeSize});
    time->setAnchor(0, 0.5);
    time->setColor(dark ? Color::grey(0.6) : Color::grey(0.5));

    auto count = [&](double x, const QString &icon, Color tint, int n) {
        if (Image *img = Image::create(v, icon, x, lower, kIconSize, kIconSize * r()))
            img->setTint(tint);
        auto *number = new Text(v, QString::number(n), x + kIconSize / 2 + 4, lower,
                                TextOptions{Font::Sans, 14});
        number->setAnchor(0, 0.5);
        number->setColor(text);
    };
    count(160, QStringLiteral(":/images/circled2.png"), kRightBlue, res.r);
    count(214, QStringLiteral(":/images/wrong2.png"), kWrongRed, res.w);

    auto *share = new Text(v, results::shareText(res.r, res.w), 312, lower,
                           TextOptions{Font::Sans, 16, 0, TextAlign::Right});
    share->setAnchor(1, 0.5);
    share->setColor(text);
}

void StatisticsScene::buildClearButton()
{
    const Globals &g = m_ctx.g;
    ButtonOptions o;
    o.look = ButtonOptions::Look::Invisible;
    o.width = 70;
    o.height = g.topBgY;
    o.label = QStringLiteral("清除紀錄");
    o.labelOptions = TextOptions{Font::Sans, 13, 0, TextAlign::Center};
    o.labelColor = Color::grey(1);
    o.labelColorOver = Color::grey(1, 0.5);
    o.onRelease = [this](const TouchEvent &) {
        roundedAlert(m_ctx, QStringLiteral("提示"), QStringLiteral("是否要清除紀錄 ?"), view(),
                     [this] { clearRecord(); });
    };
    new Button(view(), 320 - o.width / 2, g.topBgY0 + g.topBgY / 2, o);
}

void StatisticsScene::clearRecord()
{
    if (m_list)
        m_list->deleteAllRows();
    m_results.clear();
    clearResults(m_ctx.store, m_ctx.g.select0, m_ctx.g.select1);
}

} // namespace vastelo
