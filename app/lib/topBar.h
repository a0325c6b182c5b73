#pragma once

#include "lib/globals.h"

#include <functional>

namespace vastelo {

/// The top bar every screen starts with: a band in the theme colour (dark blue-grey in dark
/// mode) from the screen's top edge down to topBgY0 + topBgY, and the title (size 16, light)
/// centred on x in the bar below the top inset, shrunk by 0.3 up to 20 times while wider than
/// 200 units. Both go into `group`; returns the band.
platform::Rect *addTopBar(const Globals &g, const QString &title, double x, platform::Group *group);

/// The font size addTopBar gives a title whose width at size s is `widthAt(s)`.
double fitTopBarTitle(const std::function<double(double)> &widthAt);

}  // namespace vastelo
