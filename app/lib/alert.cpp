#include "lib/alert.h"

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

#include <QPointer>

namespace vastelo {

using namespace platform;

namespace {

const QString kBoxPicture = QStringLiteral(":/lib/alert/alertRect.png");

// The rounded alert, in content units; vertical lengths are multiplied by aspectFactor.
constexpr double kBoxWidth = 296, kBoxHeight = 139.5;
constexpr double kTitleY = 26, kMessageY = 64; // centres, from the box's top edge
constexpr double kButtonWidth = 128, kButtonHeight = 34, kButtonGap = 10;
constexpr double kButtonRadius = 8;
constexpr double kMessageMaxHeight = 40;

// Dark mode: the box picture is white, so a tint gives its colour.
const Color kDarkBoxTint = Color::rgb255(46, 50, 64);
const Color kDarkButton = Color::rgb255(44, 82, 140);

// alert2's box around its text, and how far above the middle of the screen it sits.
constexpr double kNoticePadX = 16, kNoticePadY = 10, kNoticeRise = 40, kNoticeMaxWidth = 280;
// alert3's bubble around its text, and its gap below the top bar.
constexpr double kHintPadX = 10, kHintPadY = 4, kHintGap = 6;

Color withAlpha(Color c, double a)
{
    c.a = a;
    return c;
}

/// A layer over the whole screen that takes every touch and tap, so that nothing below it
/// reacts while the alert is open.
Rect *addDimmer(Group *group)
{
    auto *dimmer = new Rect(group, 160, 240, 320, 480);
    dimmer->setFillColor({0, 0, 0, 0.6});
    dimmer->setHitTestable(true);
    dimmer->setObjectName(QStringLiteral("alertDimmer"));
    dimmer->onTouch([](const TouchEvent &) { return true; });
    dimmer->onTap([](const TapEvent &) { return true; });
    return dimmer;
}

/// The current hint of alert3 for one run of the app. It hangs on the stage as a child
/// object, so the app owns it through its stage and every stage (every test) has its own.
class HintMemory : public QObject {
    Q_OBJECT
public:
    explicit HintMemory(Stage &stage) : QObject(&stage) {}
    static HintMemory &of(Stage &stage)
    {
        auto *m = stage.findChild<HintMemory *>(QString(), Qt::FindDirectChildrenOnly);
        return m ? *m : *new HintMemory(stage);
    }
    QPointer<Group> current;
};

} // namespace

QRectF alertBoxBody(const QRectF &picture)
{
    // The box of the 296 x 140 source, from its left, top, right and bottom edges.
    constexpr double kW = 296, kH = 140, kLeft = 3, kTop = 1.5, kRight = 3, kBottom = 5.5;
    const double sx = picture.width() / kW, sy = picture.height() / kH;
    return picture.adjusted(kLeft * sx, kTop * sy, -kRight * sx, -kBottom * sy);
}

double fitAlertMessage(const std::function<double(double)> &heightAt)
{
    double size = 15;
    for (int i = 0; i < 20 && heightAt(size) > kMessageMaxHeight; ++i)
        size -= 0.5;
    return size;
}

Group *roundedAlert(Globals &g, Stage &stage, const QString &title, const QString &message,
                    Group *parent, std::function<void()> onYes)
{
    if (!g.mainBgColor)
        g.mainBgColor = 1;
    const bool dark = g.darkMode();
    const double r = stage.metrics().aspectFactor;

    auto *group = new Group(parent ? parent : stage.overlayLayer());
    group->setObjectName(QStringLiteral("roundedAlert"));
    addDimmer(group);

    const double top = 240 - kBoxHeight * r / 2;
    const QRectF body = alertBoxBody(QRectF(160 - kBoxWidth / 2, top, kBoxWidth, kBoxHeight * r));
    if (Image *box = Image::create(group, kBoxPicture, 160, 240, kBoxWidth, kBoxHeight * r)) {
        box->setObjectName(QStringLiteral("alertBox"));
        if (dark)
            box->setTint(kDarkBoxTint);
    }

    const Color ink = dark ? Color{1, 1, 1, 1} : Color::grey(0.12);
    auto *titleText = new Text(group, title, 160, top + kTitleY * r,
                               TextOptions{Font::Sans, 18.5, 0, TextAlign::Center});
    titleText->setColor(ink);
    titleText->setObjectName(QStringLiteral("alertTitle"));
    auto *messageText = new Text(group, message, 160, top + kMessageY * r,
                                 TextOptions{Font::Sans, 15, 0, TextAlign::Center});
    messageText->setColor(withAlpha(ink, 0.72));
    messageText->setObjectName(QStringLiteral("alertMessage"));
    messageText->setFontSize(fitAlertMessage([messageText](double s) {
        messageText->setFontSize(s);
        return messageText->height();
    }));

    const Color fill = dark ? kDarkButton : Color{g.rgb1, g.rgb2, g.rgb3, 1};
    ButtonOptions o;
    o.look = ButtonOptions::Look::RoundedRect;
    o.width = kButtonWidth;
    o.height = kButtonHeight * r;
    o.cornerRadius = kButtonRadius;
    o.fill = fill;
    o.fillOver = withAlpha(fill, 0.5);
    o.labelOptions = TextOptions{Font::SansBold, 15, 0, TextAlign::Center};
    o.labelColor = {1, 1, 1, 1};
    o.labelColorOver = {1, 1, 1, 0.6};
    // The buttons keep as much of the box below them as beside them.
    const double margin = (body.width() - 2 * kButtonWidth - kButtonGap) / 2;
    const double buttonY = body.bottom() - (margin + kButtonHeight / 2) * r;
    const double offset = (kButtonWidth + kButtonGap) / 2;
    QPointer<Group> alive(group);

    o.label = QStringLiteral("NO");
    o.onRelease = [alive](const TouchEvent &) {
        if (alive && !alive->isRemoved())
            alive->removeSelf();
    };
    new Button(group, 160 - offset, buttonY, o);

    o.label = QStringLiteral("YES");
    o.onRelease = [alive, onYes = std::move(onYes)](const TouchEvent &) {
        if (!alive || alive->isRemoved())
            return;
        // The button goes with the group; keep the callback until it has run.
        const std::function<void()> yes = onYes;
        alive->removeSelf();
        if (yes)
            yes();
    };
    new Button(group, 160 + offset, buttonY, o);
    return group;
}

Group *roundedAlert(Context &ctx, const QString &title, const QString &message, Group *parent,
                    std::function<void()> onYes)
{
    return roundedAlert(ctx.g, ctx.stage, title, message, parent, std::move(onYes));
}

void alert2(Stage &stage, const QString &text)
{
    const double r = stage.metrics().aspectFactor;
    auto *group = new Group(stage.overlayLayer());
    group->setObjectName(QStringLiteral("alert2"));
    auto *box = new RoundedRect(group, 160, 240 - kNoticeRise * r, 10, 10, 8);
    box->setFillColor({0, 0, 0, 0.72});
    auto *label = new Text(group, text, box->x(), box->y(),
                           TextOptions{Font::SerifBold, 18.5, 0, TextAlign::Center});
    if (label->width() > kNoticeMaxWidth)
        label->setWrapWidth(kNoticeMaxWidth);
    label->setColor({1, 1, 1, 1});
    box->setSize(label->width() + 2 * kNoticePadX, label->height() + 2 * kNoticePadY);

    TransitionParams fade;
    fade.alpha = 0;
    fade.delay = 200;
    fade.time = 1000;
    fade.easing = Easing::InQuad;
    QPointer<Group> alive(group);
    fade.onComplete = [alive] {
        if (alive && !alive->isRemoved())
            alive->removeSelf();
    };
    stage.clock().transition(group, std::move(fade));
}

void alert2(Context &ctx, const QString &text)
{
    alert2(ctx.stage, text);
}

void alert3(const Globals &g, Stage &stage, const std::optional<QString> &text, Group *parent,
            double x)
{
    HintMemory &memory = HintMemory::of(stage);
    if (!text) {
        if (memory.current && !memory.current->isRemoved())
            memory.current->removeSelf();
        memory.current = nullptr;
        return;
    }
    auto *group = new Group(parent ? parent : stage.overlayLayer());
    group->setObjectName(QStringLiteral("alert3"));
    auto *label = new Text(group, *text, x, 0, TextOptions{Font::Sans, 13, 0, TextAlign::Center});
    label->setColor(Color::grey(0.15));
    const double w = label->width() + 2 * kHintPadX, h = label->height() + 2 * kHintPadY;
    const double y = g.topBgY0 + g.topBgY + kHintGap + h / 2;
    auto *bubble = new RoundedRect(group, x, y, w, h, h / 2);
    bubble->setFillColor({1, 1, 1, 1});
    bubble->setStrokeColor(Color::grey(0.55, 0.45));
    bubble->setStrokeWidth(0.8);
    bubble->toBack();
    label->setY(y);
    memory.current = group;

    group->setAlpha(0);
    TransitionParams show;
    show.alpha = 1;
    show.delay = 200;
    show.time = 200;
    show.easing = Easing::InQuad;
    stage.clock().transition(group, std::move(show));
}

void alert3(Context &ctx, const std::optional<QString> &text, Group *parent, double x)
{
    alert3(ctx.g, ctx.stage, text, parent, x);
}

} // namespace vastelo

#include "alert.moc"
