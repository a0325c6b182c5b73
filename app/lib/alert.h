#pragma once

#include "lib/context.h"
#include "lib/globals.h"

#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Group;
class Stage;
} // namespace platform

namespace vastelo {

/// The app's modal question: a dimmer that takes every touch, the rounded box
/// "lib/alert/alertRect.png" (296 x 139.5r, in the middle of the screen, tinted dark in dark
/// mode) with the title (size 18.5) and under it the message (size 15, a little fainter; lines
/// break only at the text's own line breaks, shrunk as fitAlertMessage says), and the buttons
/// "NO" and "YES" in the theme colour (a fixed dark blue in dark mode).
///
/// With a `parent` the alert is inserted into it and goes away with the parent's scene; with a
/// null parent it lies on the stage's overlay layer, above every scene, and outlives scene
/// changes. Releasing NO removes the alert; releasing YES removes it and then calls `onYes`
/// once (an empty `onYes` is allowed). Several alerts may be open at once, the last on top.
///
/// Sets `g.mainBgColor` to 1 (light) when it is not yet set, as loading the module does.
/// Returns the alert's group, which its parent owns (removed once answered).
platform::Group *roundedAlert(Globals &g, platform::Stage &stage, const QString &title,
                              const QString &message, platform::Group *parent,
                              std::function<void()> onYes);
platform::Group *roundedAlert(Context &ctx, const QString &title, const QString &message,
                              platform::Group *parent, std::function<void()> onYes);

/// The box itself within the picture "lib/alert/alertRect.png" drawn over `picture` (in any
/// units): the picture holds a soft shadow around the box, wider below it. Whatever stands on
/// the box (buttons, a header band) is laid out on this rectangle, not on the picture's.
QRectF alertBoxBody(const QRectF &picture);

/// The font size roundedAlert gives a message whose height at size s is `heightAt(s)`: from
/// 15, up to 20 times, 0.5 less while the message is taller than 40 units.
double fitAlertMessage(const std::function<double(double)> &heightAt);

/// A short notice that fades by itself: the text (bold serif, size 18.5, light) on a dark
/// translucent box just large enough for it, a little above the middle of the screen, on the
/// overlay layer (not part of any scene). After 200 ms it fades out over 1000 ms (ease-in
/// quadratic) and is then removed. Touches pass through it. Notices shown one after the other
/// are all shown and fade each on its own time.
void alert2(platform::Stage &stage, const QString &text);
void alert2(Context &ctx, const QString &text);

/// One hint label at a time. The stage remembers the current hint for the run of the app.
/// With no text: removes the current hint, if any, and forgets it. With a text: creates a
/// new hint in `parent` (the overlay layer when null) and remembers it instead; a hint made
/// earlier and not removed stays where it is. The hint is the text (size 13, dark) in a white
/// rounded bubble with a thin faint border, just large enough for the text, centred on `x`
/// near the top of the parent, just below the top bar; the same in dark mode. It starts
/// transparent and becomes opaque over 200 ms after 200 ms (ease-in quadratic).
void alert3(const Globals &g, platform::Stage &stage, const std::optional<QString> &text,
            platform::Group *parent, double x = 160);
void alert3(Context &ctx, const std::optional<QString> &text, platform::Group *parent,
            double x = 160);

} // namespace vastelo
