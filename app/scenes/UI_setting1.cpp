#include "scenes/UI_setting1.h"

#include "lib/appearance.h"
#include "lib/store.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"
#include "scenes/extras.h"

#include <QJsonArray>

namespace vastelo {

using namespace platform;
namespace ap = appearance;

namespace {
const QString kSetting = QStringLiteral("setting");
constexpr double kColumnPitch = 57.4;
constexpr double kRowPitch = 62;
constexpr double kFrameWidth = 300;
constexpr double kEdge = 12;      // height of the frame's top and bottom pictures (r)
constexpr double kFirstRow = 32;  // first row's centre below the frame's top (r)
constexpr double kBodyBelow = 30; // body below the last row's centre (r)
const Color kPriceGold = Color::rgb255(245, 190, 50);

bool colours(const Globals &g)
{
    return g.UI_settingSelect != 2;
}
} // namespace

UISetting1Scene::UISetting1Scene(Context &ctx) : m_ctx(ctx) {}

void UISetting1Scene::willShow()
{
    Globals &g = m_ctx.g;
    g.previousPage = kSetting;
    g.cardLv.reset();
    view()->clear();
    const double r = extras::aspect(m_ctx);
    const bool colourList = colours(g);
    const double total = ap::starTotal(m_ctx.store, g.input_level0ccc);
    const int count = colourList ? int(ap::palette().size()) : ap::kIconCount;
    const int free = colourList ? ap::kFreeColours : ap::kFreeIcons;
    const ap::GridSplit split = ap::splitGrid(count, free, total);

    std::optional<int> selected;
    if (colourList)
        selected = ap::selectedColour(ap::Rgb{g.rgb1, g.rgb2, g.rgb3});
    else
        selected = int(m_ctx.store.readKeyNumber(QStringLiteral("starType")).value_or(0)) + 1;

    extras::background(g, view());
    ScrollViewOptions o;
    o.top = g.topBgY0 + g.topBgY;
    o.height = std::max(0.0, 480 - g.bottomHeight - o.top);
    m_scroll = new ScrollView(view(), o);
    m_scroll->setObjectName(QStringLiteral("appearanceScroll"));

    auto rowsOf = [](std::size_t n) { return int((n + 4) / 5); };
    auto place = [&](const std::vector<int> &items, double firstY, bool locked) {
        for (std::size_t k = 0; k < items.size(); ++k) {
            const double x = 160 + (double(k % 5) - 2) * kColumnPitch;
            const double y = firstY + kRowPitch * r * double(k / 5);
            drawItem(items[k], x, y, locked, selected == items[k]);
        }
    };
    const double frameTop = 10 * r;
    double bottom = drawFrame(frameTop, rowsOf(split.open.size()), QStringLiteral("openFrame"));
    const double firstOpen = frameTop + kFirstRow * r;
    place(split.open, firstOpen, false);
    if (!split.locked.empty()) {
        const double lastOpen = firstOpen + kRowPitch * r * (rowsOf(split.open.size()) - 1);
        auto *caption =
            new Text(m_scroll->content(),
                     colourList ? QStringLiteral("待解鎖顏色") : QStringLiteral("待解鎖圖示"), 160,
                     lastOpen + 52 * r, TextOptions{Font::SansBold, 12, 0, TextAlign::Center});
        caption->setColor(extras::textColour(g, 0.75));
        caption->setObjectName(QStringLiteral("lockedCaption"));
        const double firstLocked = lastOpen + 101 * r;
        bottom = drawFrame(firstLocked - kFirstRow * r, rowsOf(split.locked.size()),
                           QStringLiteral("lockedFrame"));
        place(split.locked, firstLocked, true);
    }
    m_scroll->setScrollHeight(bottom + 200);

    extras::topBarWithBack(m_ctx, *this,
                           colourList ? QStringLiteral("主題顏色") : QStringLiteral("星星圖示"),
                           kSetting);
    buildStarTotal(total);
}

void UISetting1Scene::didShow()
{
    extras::removePrevious(*this);
}

double UISetting1Scene::drawFrame(double top, int rows, const QString &name)
{
    const double r = extras::aspect(m_ctx);
    Group *c = m_scroll->content();
    const double edge = kEdge * r;
    const double body =
        (kFirstRow - kEdge) * r + kRowPitch * r * std::max(0, rows - 1) + kBodyBelow * r;
    const Color tint = m_ctx.g.darkMode() ? Color::rgb255(48, 54, 74) : Color::grey(1);
    auto piece = [&](const char *file, double y, double h) {
        if (Image *img = Image::create(c, QStringLiteral(":/images/") + QString::fromUtf8(file),
                                       160, y + h / 2, kFrameWidth, h)) {
            img->setTint(tint);
            img->setObjectName(name);
        }
    };
    piece("框1.png", top, edge);
    piece("框2.png", top + edge, body);
    piece("框3.png", top + edge + body, edge);
    return top + edge + body + edge;
}

void UISetting1Scene::drawItem(int item, double x, double y, bool locked, bool selected)
{
    const Globals &g = m_ctx.g;
    const double r = extras::aspect(m_ctx);
    Group *c = m_scroll->content();
    const bool colourList = colours(g);
    const QString name = QStringLiteral("%1%2:%3")
                             .arg(colourList ? "colour" : "icon", locked ? "Locked" : "")
                             .arg(item);
    if (!locked) {
        ButtonOptions o;
        o.look = ButtonOptions::Look::RoundedRect;
        o.width = 35;
        o.height = 35 * r;
        o.cornerRadius = 8;
        o.fill = Color{1, 1, 1, 0};
        o.fillOver = g.darkMode() ? Color::grey(1, 0.18) : Color::grey(0, 0.12);
        o.onRelease = [this, item](const TouchEvent &) { choose(item); };
        auto *b = new Button(c, x, y, o);
        b->setObjectName(name);
    }
    DisplayObject *shown = nullptr;
    if (colourList) {
        const ap::Rgb &rgb = ap::palette()[std::size_t(item - 1)];
        if (Image *disc =
                Image::create(c, QStringLiteral(":/images/circle.png"), x, y, 26, 26 * r)) {
            disc->setTint(Color{rgb.r, rgb.g, rgb.b, 1});
            disc->setAlpha(locked ? 0.3 : 1);
            shown = disc;
        }
    } else if (Image *icon = Image::create(c, ap::starIconPicture(item), x, y, 27.5, 27.5 * r)) {
        if (locked) {
            icon->setGreyscale(true);
            icon->setAlpha(0.35);
        }
        shown = icon;
    }
    if (shown && locked)
        shown->setObjectName(name);
    if (selected && !locked) {
        if (Image *mark =
                Image::create(c, QStringLiteral(":/images/ui_select.png"), x, y, 36, 36 * r))
            mark->setObjectName(QStringLiteral("selectionMark:%1").arg(item));
    }
    if (locked) {
        const int price = ap::unlockPrice(item, colourList ? ap::kFreeColours : ap::kFreeIcons);
        const double py = y + 24 * r;
        auto *label = new Text(c, QString::number(price), x + 5, py,
                               TextOptions{Font::SansBold, colourList ? 9 : 9.5});
        label->setColor(extras::textColour(g, 0.7));
        label->setObjectName(QStringLiteral("price:%1").arg(item));
        if (Image *star = Image::create(c, QStringLiteral(":/images/star1.png"),
                                        x + 5 - label->width() / 2 - 5, py, 9, 9 * r))
            star->setTint(kPriceGold);
    }
}

void UISetting1Scene::choose(int item)
{
    Globals &g = m_ctx.g;
    if (colours(g)) {
        const ap::Rgb &rgb = ap::palette()[std::size_t(item - 1)];
        g.rgb1 = rgb.r;
        g.rgb2 = rgb.g;
        g.rgb3 = rgb.b;
        m_ctx.store.saveJsonTable(QJsonValue(QJsonArray{rgb.r, rgb.g, rgb.b}),
                                  QStringLiteral("rgbs.json"));
    } else {
        m_ctx.store.writeKeyFile(QStringLiteral("starType"), double(item - 1));
    }
    composer().gotoScene(kSetting);
}

void UISetting1Scene::buildStarTotal(double total)
{
    const Globals &g = m_ctx.g;
    const double r = extras::aspect(m_ctx);
    const double y = g.topBgY0 + g.topBgY / 2;
    auto *number = new Text(view(), formatNumber(total), 312, y, TextOptions{Font::Sans, 14});
    number->setAnchor(1, 0.5);
    number->setColor(Color::grey(1));
    number->setObjectName(QStringLiteral("starTotal"));
    const double starX = 312 - number->width() - 11;
    if (Image *star =
            Image::create(view(), QStringLiteral(":/images/star1.png"), starX, y, 16, 16 * r)) {
        star->setObjectName(QStringLiteral("turningStar"));
        TransitionParams t;
        t.rotation = 5000;
        t.time = 200000;
        clock().transition(star, t);
    }
    ButtonOptions o;
    o.width = 80;
    o.height = g.topBgY;
    o.onRelease = [this](const TouchEvent &) { composer().gotoScene(QStringLiteral("cardGame")); };
    auto *b = new Button(view(), 320 - 40, y, o);
    b->setObjectName(QStringLiteral("cardGameButton"));
}

} // namespace vastelo
