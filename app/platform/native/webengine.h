#pragma once

namespace platform {

/// Sets up the process for Qt WebEngine. Call it first in main(), before the QApplication is
/// created; the app and every test program that may open a web view do.
///
/// - Chromium refuses to start as root with its sandbox: the sandbox is turned off only when
///   the process runs as root (containers, CI), never otherwise.
/// - Web views and the widgets share OpenGL contexts, which must be decided before start.
/// - On the offscreen platform there is no GPU to use, so Chromium is told not to look for one.
void prepareWebEngine();

} // namespace platform
