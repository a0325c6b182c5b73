#include "scenes/extras.h"

#include "lib/btn.h"
#include "lib/topBar.h"
#include "platform/stage.h"

namespace vastelo::extras {

using namespace platform;

double aspect(const Context &ctx)
{
    return ctx.stage.metrics().aspectFactor;
}

Color theme(const Globals &g, double alpha)
{
    return Color{g.rgb1, g.rgb2, g.rgb3, alpha};
}

Rect *background(const Globals &g, Group *group)
{
    auto *bg = new Rect(group, 160, 240, 320, 480);
    bg->setFillColor(g.darkMode() ? Color::rgb255(25, 28, 40) : Color::grey(1));
    return bg;
}

Color textColour(const Globals &g, double alpha)
{
    return g.darkMode() ? Color::grey(0.92, alpha) : Color::grey(0.15, alpha);
}

void topBarWithBack(Context &ctx, Scene &scene, const QString &title, const QString &fallback)
{
    addTopBar(ctx.g, title, 160, scene.view());
    backBtn(
        ctx,
        [&ctx, &scene, fallback] {
            scene.composer().gotoScene(ctx.g.previousPage.value_or(fallback));
        },
        scene.view());
}

void removePrevious(Scene &scene)
{
    const QString previous = scene.composer().previousName();
    if (!previous.isEmpty() && previous != scene.name())
        scene.composer().removeScene(previous);
}

} // namespace vastelo::extras
