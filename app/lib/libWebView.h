#pragma once

#include "lib/context.h"

#include <QString>

namespace vastelo::libWebView {

/// How long the tap guard `isHeartPress` holds after a toolbar or chooser action, and after
/// the close button.
constexpr double kGuardMs = 30;
constexpr double kCloseGuardMs = 50;

/// Opens the in-app web view on `address`, with `word` (a text that urlEncode() produced) as
/// the word on display, which the dictionary chooser looks up again. An overlay already open
/// is replaced, chooser and all.
///
/// The overlay is `ctx.g.webGroup`, a group on the stage's overlay layer above every scene: an
/// invisible backdrop wider than the screen that takes every touch; a toolbar under the top
/// inset of five buttons 64 wide and 35r high (back, forward, dictionary chooser, reload,
/// close; backgrounds "lib/webView/ww.png", pressed "lib/webView/ww1.png"); and under it the
/// native web view `ctx.g.webView`, 320 wide down to the bottom of the screen. The back and
/// forward icons show at full strength only while the page history allows the move; both
/// buttons work in either state.
///
/// The chooser panel lies one screen width right of the page inside the group; the chooser
/// button moves the group one screen left to show it. Choosing a row loads that dictionary's
/// address for the word into the same web view, stores the row's number in `selectDic` and
/// moves back to the page; rows ignore touches while `ctx.g.isHeartPress` is set.
///
/// The overlay closes by its close button (close()) or from outside, as the back key does:
/// removing `webGroup` and deleting `webView`. The web view also goes when the group is
/// destroyed, so it can never outlive the overlay.
void show(Context &ctx, const QString &address, const QString &word);

/// The close button's action: removes the web view and the overlay, forgets both, and sets
/// `isHeartPress` for kCloseGuardMs. Nothing happens to the guard when nothing is open.
void close(Context &ctx);

} // namespace vastelo::libWebView
