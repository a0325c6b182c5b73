#include "scenes/moreApp.h"

#include "lib/alert.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"
#include "scenes/extras.h"

namespace vastelo {

using namespace platform;

namespace {
const QString kSetting = QStringLiteral("setting");
constexpr double kRowHeight = 65; // r
constexpr double kIcon = 45;
constexpr double kIconX = 35;
constexpr double kCorner = 9;
} // namespace

MoreAppScene::MoreAppScene(Context &ctx) : m_ctx(ctx) {}

void MoreAppScene::willShow()
{
    Globals &g = m_ctx.g;
    g.previousPage = kSetting;
    view()->clear();
    m_apps = moreApps::withoutOwn(moreApps::decode(moreApps::listJson()),
                                  g.input_androidAppPackageName);
    const double r = extras::aspect(m_ctx);
    extras::background(g, view());
    ScrollViewOptions o;
    o.top = g.topBgY0 + g.topBgY;
    o.height = 480 - o.top;
    o.scrollHeight = kRowHeight * r * double(m_apps.size()) + 100;
    auto *scroll = new ScrollView(view(), o);
    scroll->setObjectName(QStringLiteral("moreAppScroll"));
    for (std::size_t i = 0; i < m_apps.size(); ++i)
        drawRow(scroll->content(), m_apps[i], kRowHeight * r * double(i));
    extras::topBarWithBack(m_ctx, *this, QStringLiteral("更多工具"), kSetting);
}

void MoreAppScene::didShow()
{
    extras::removePrevious(*this);
}

void MoreAppScene::drawRow(Group *content, const moreApps::App &app, double top)
{
    const Globals &g = m_ctx.g;
    const bool dark = g.darkMode();
    const double r = extras::aspect(m_ctx);
    const double h = kRowHeight * r, mid = top + h / 2;

    ButtonOptions o;
    o.look = ButtonOptions::Look::Rect;
    o.width = 320;
    o.height = h;
    o.fill = Color{1, 1, 1, 0};
    o.fillOver = dark ? Color::grey(1, 0.1) : Color::grey(0, 0.07);
    const QString android = app.Android, ios = app.iOS;
    o.onRelease = [this, android, ios](const TouchEvent &) {
        roundedAlert(m_ctx, QStringLiteral("提示"), QStringLiteral("是否開啟App Store呢?"), view(),
                     [this, android, ios] { m_ctx.native.showStorePage(android, ios); });
    };
    auto *row = new Button(content, 160, mid, o);
    row->setObjectName(QStringLiteral("moreAppRow:") + app.A);

    const double iconH = kIcon * r;
    Image::create(content, moreApps::iconPicture(app), kIconX, mid, kIcon, iconH);
    // The corner pieces, in the background colour, round the icon's square corners.
    const Color bg = dark ? Color::rgb255(25, 28, 40) : Color::grey(1);
    const double cx[] = {-1, 1, 1, -1}, cy[] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const double x = kIconX + cx[k] * (kIcon - kCorner) / 2;
        const double y = mid + cy[k] * (iconH - kCorner * r) / 2;
        if (Image *corner = Image::create(content, QStringLiteral(":/images/roundEdge.png"), x, y,
                                          kCorner, kCorner * r)) {
            corner->setTint(bg);
            corner->setRotation(90 * k);
        }
    }

    auto *name = new Text(content, app.A, 70, 0, TextOptions{Font::Sans, 12.8});
    auto *line = new Text(content, app.D, 70, 0, TextOptions{Font::Sans, 10, 235});
    const double gap = 3;
    const double block = name->height() + gap + line->height();
    name->setAnchor(0, 0);
    name->setY(mid - block / 2);
    name->setColor(extras::textColour(g));
    line->setAnchor(0, 0);
    line->setY(mid - block / 2 + name->height() + gap);
    line->setColor(extras::textColour(g, 0.55));

    auto *rule = new Line(content, 0, top + h - 0.5, 320, top + h - 0.5);
    rule->setStrokeColor(dark ? Color::grey(1, 0.12) : Color::grey(0, 0.1));
    rule->setStrokeWidth(1);
}

} // namespace vastelo
