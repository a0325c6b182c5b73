#pragma once

#include "lib/context.h"
#include "platform/composer.h"
#include "platform/display.h"

namespace vastelo::extras {

/// Pieces that the settings screen and the screens reached from it share.

/// The vertical scale of sizes marked r (the stage's aspect factor).
double aspect(const Context &ctx);
/// The theme colour with `alpha`.
platform::Color theme(const Globals &g, double alpha = 1);
/// The screen background (white, or the dark-mode background) over the whole screen.
platform::Rect *background(const Globals &g, platform::Group *group);
/// The colour of plain text on the background.
platform::Color textColour(const Globals &g, double alpha = 1);
/// The top bar with `title` and the back button leading to `previousPage` (or `fallback`).
void topBarWithBack(Context &ctx, platform::Scene &scene, const QString &title,
                    const QString &fallback);
/// Removes the scene the composer came from, unless it is `scene` itself.
void removePrevious(platform::Scene &scene);

} // namespace vastelo::extras
