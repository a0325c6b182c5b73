#pragma once

// Pieces shared by the question tools' overlays (picture view, report form, search page) and
// dialogs. Internal to the question tools.

#include "lib/context.h"
#include "platform/display.h"

#include <QString>
#include <functional>

namespace platform {
class Button;
class WebView;
} // namespace platform

namespace vastelo::questionTools::detail {

/// The group that overlays go into: the current scene's view, or the stage's root group when
/// no scene is shown.
platform::Group *overlayHost(Context &ctx);

/// A new overlay group named `name` on top of the current scene, stored in `g.formGroup`. A
/// full-screen backdrop (the screen's background colour) takes every touch, so nothing of
/// the scene below reacts while the overlay is in view.
platform::Group *openOverlay(Context &ctx, const QString &name);

/// Removes the open overlay, if any, and forgets it.
void closeOverlay(Context &ctx);

/// Ties `view` to `group`: the web view goes when the group is destroyed, whoever removed it.
void bindWebView(platform::Group *group, platform::WebView *view);
/// The web view bound to `group`; null when none is, or it is gone.
platform::WebView *boundWebView(platform::Group *group);

/// The theme colour, or the fixed dark colour of bars in dark mode.
platform::Color barColor(const Globals &g);

/// The full-width button "返 回" in the bar colour, `height` high, centred at y `centreY`.
platform::Button *closeButton(Context &ctx, platform::Group *parent, double centreY, double height,
                              std::function<void()> onRelease);

/// Places the picture file `file` as loadQuestionImage() does once it found the file; the
/// picture's object name is "picture:" + `name`.
double placeQuestionPicture(Context &ctx, const QString &file, const QString &name,
                            platform::Group *parent, double y, bool first);

/// The vertical scale of the content (`aspectFactor`).
double aspect(const Context &ctx);
/// Whether the app runs as the desktop build.
bool isDesktop(const Context &ctx);

} // namespace vastelo::questionTools::detail
