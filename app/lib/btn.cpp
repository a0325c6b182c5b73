#include "lib/btn.h"

#include "platform/display.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

namespace vastelo {

using namespace platform;

namespace {
const QString kArrowPicture = QStringLiteral(":/image/btnBack.png");
constexpr double kWidth = 48;
} // namespace

Button *backBtn(const Globals &g, Stage &stage, std::function<void()> onRelease, Group *group)
{
    const double y = g.topBgY0 + g.topBgY / 2;
    ButtonOptions o;
    // A rectangle that is clear at rest and faint grey while pressed.
    o.look = ButtonOptions::Look::Rect;
    o.width = kWidth;
    o.height = g.topBgY + 1;
    o.fill = {1, 1, 1, 0};
    o.fillOver = Color::grey(0.5, 0.25);
    o.onRelease = [onRelease = std::move(onRelease)](const TouchEvent &) {
        if (onRelease)
            onRelease();
    };
    auto *button = new Button(group, kWidth / 2, y, o);
    button->setObjectName(QStringLiteral("backBtn"));

    // The picture has no touch listener, so touches on it reach the button below.
    const double aspect = stage.metrics().aspectFactor;
    if (Image *arrow = Image::create(group, kArrowPicture, kWidth / 2, y, g.topBgY * 1.8 / aspect,
                                     g.topBgY * 1.21))
        arrow->setObjectName(QStringLiteral("backBtnArrow"));
    return button;
}

Button *backBtn(Context &ctx, std::function<void()> onRelease, Group *group)
{
    return backBtn(ctx.g, ctx.stage, std::move(onRelease), group);
}

} // namespace vastelo
