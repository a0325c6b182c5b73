#include "scenes/covermenu.h"

#include "lib/bookList.h"
#include "lib/btn.h"
#include "lib/store.h"
#include "lib/topBar.h"
#include "platform/stage.h"
#include "platform/widgets/tableview.h"

namespace vastelo {

using namespace platform;

namespace {
constexpr double kRowHeight = 44;
constexpr double kTitleSize = 14.5;
constexpr double kTextLeft = 20;
// How long the list takes to bring a remembered row beyond the eighth into view.
constexpr double kScrollMs = 10;

const Color kDarkBackground = Color::rgb255(25, 28, 40);
const Color kDarkRow = Color::rgb255(31, 35, 50);
const Color kDarkLine = Color::rgb255(52, 58, 76);
const Color kDarkBand = Color::rgb255(66, 88, 122);
} // namespace

CoverMenuScene::CoverMenuScene(Context &ctx) : m_ctx(ctx) {}

void CoverMenuScene::create()
{
    // Started on this menu, nothing is chosen yet: the back key then offers to end the app.
    if (m_ctx.g.select0.isEmpty())
        m_ctx.g.previousPage.reset();
    else
        m_ctx.g.previousPage = QStringLiteral("level0");
}

void CoverMenuScene::willShow()
{
    Globals &g = m_ctx.g;
    delete m_page;
    m_picked = false;
    m_page = new Group(view());
    const bool dark = g.darkMode();
    const double r = stage().metrics().aspectFactor;

    auto *bg = new Rect(m_page, 160, 240, 320, 480);
    bg->setFillColor(dark ? kDarkBackground : Color::grey(1));
    addTopBar(g, g.input_appTitle, 160, m_page);

    const double top = g.topBgY0 + g.topBgY;
    TableViewOptions o;
    o.scroll.left = 0;
    o.scroll.top = top;
    o.scroll.width = 320;
    o.scroll.height = std::max(0.0, 480 - top - g.bottomHeight);
    o.onRowRender = [this](TableRow &row) { renderRow(row); };
    o.onRowTouch = [this](const RowTouchEvent &e) { onRowTouch(e); };
    m_table = new TableView(m_page, o);
    m_table->setObjectName(QStringLiteral("categoryList"));

    const QString stored = m_ctx.store.readKeyFile(QStringLiteral("select0"));
    m_storedRow = bookList::storedCategoryRow(g.input_titleText, stored);
    const Color theme{g.rgb1, g.rgb2, g.rgb3, 1};
    for (const QString &title : g.input_titleText) {
        TableRow row;
        row.height = kRowHeight * r;
        row.rowColor = dark ? kDarkRow : Color::grey(1);
        row.rowColorOver = Color{theme.r, theme.g, theme.b, dark ? 0.45 : 0.3};
        row.lineColor = dark ? kDarkLine : Color::grey(0.88);
        row.params = title;
        m_table->insertRow(row);
    }
    if (bookList::scrollsToRow(m_storedRow))
        m_table->scrollToIndex(m_storedRow, kScrollMs);

    if (m_storedRow >= 0)
        backBtn(
            m_ctx, [this] { composer().gotoScene(QStringLiteral("level0")); }, m_page);
}

void CoverMenuScene::didShow()
{
    const QString previous = composer().previousName();
    if (!previous.isEmpty())
        composer().removeScene(previous);
}

void CoverMenuScene::renderRow(TableRow &row)
{
    const Globals &g = m_ctx.g;
    const bool dark = g.darkMode();
    const double width = m_table->viewWidth();
    const bool highlighted = row.index == m_storedRow;
    if (highlighted) {
        auto *band = new Rect(row.view, width / 2, row.height / 2, width, row.height);
        band->setFillColor(dark ? kDarkBand : Color{g.rgb1, g.rgb2, g.rgb3, 1});
        band->setObjectName(QStringLiteral("categoryHighlight"));
    }
    const QString title = row.params.toString();
    auto *text = new Text(row.view, title, kTextLeft, row.height / 2,
                          TextOptions{Font::Sans, kTitleSize, width - 2 * kTextLeft});
    text->setAnchor(0, 0.5);
    if (highlighted || dark)
        text->setColor(Color::grey(0.96));
    else
        text->setColor(Color::grey(0.2));

    if (stage().profile() == Profile::Win) {
        // The desktop build names the chapter code of the category's first record.
        QString code;
        for (const CategoryRecord &rec : g.input_level0ccc) {
            if (rec.B == title) {
                code = rec.P;
                break;
            }
        }
        auto *p = new Text(row.view, code, width - 12, row.height / 2,
                           TextOptions{Font::Sans, 10, 0, TextAlign::Right});
        p->setAnchor(1, 0.5);
        p->setColor(highlighted || dark ? Color::grey(1, 0.55) : Color::grey(0.2, 0.4));
    }
}

void CoverMenuScene::onRowTouch(const RowTouchEvent &e)
{
    if (e.phase == RowPhase::Release || e.phase == RowPhase::Tap)
        pick(e.row->params.toString());
}

void CoverMenuScene::pick(const QString &title)
{
    // A release is followed by its tap; the category is picked once.
    if (m_picked)
        return;
    m_picked = true;
    m_ctx.g.select0 = title;
    m_ctx.store.writeKeyFile(QStringLiteral("select0"), title);
    composer().gotoScene(QStringLiteral("level0"));
}

std::unique_ptr<Scene> makeCoverMenuScene(Context &ctx)
{
    return std::make_unique<CoverMenuScene>(ctx);
}

} // namespace vastelo
