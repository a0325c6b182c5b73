#pragma once

#include "lib/context.h"
#include "lib/globals.h"

#include <functional>

namespace platform {
class Button;
class Group;
class Stage;
} // namespace platform

namespace vastelo {

/// The back button at the left end of the top bar: an invisible button 48 wide and
/// `topBgY` + 1 high, centred in the bar below the top inset, that shows a faint grey while
/// pressed and calls `onRelease` when released. Over it lies the arrow "image/btnBack.png",
/// `topBgY` x 1.8 / aspectFactor wide and `topBgY` x 1.21 high, which takes no touches. Both go
/// into `group`; returns the button.
platform::Button *backBtn(const Globals &g, platform::Stage &stage,
                          std::function<void()> onRelease, platform::Group *group);
platform::Button *backBtn(Context &ctx, std::function<void()> onRelease, platform::Group *group);

} // namespace vastelo
