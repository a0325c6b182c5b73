#pragma once

// Looks shared by the native widgets. Internal to the native facilities.

#include <QColor>
#include <QFont>
#include <QString>

namespace platform {

/// The app's text face, Noto Sans CJK TC, chosen by name so that no system fallback decides.
QFont nativeFont(double pixelSize, bool bold = false);

/// The colours of an alert in light or dark mode.
struct AlertPalette {
    QColor dimmer, card, title, message, separator, button, buttonPressed;
};
AlertPalette alertPalette(bool dark);

/// Style sheet of a text input whose object name is `objectName`, at `scale` pixels per unit.
QString textInputStyleSheet(const QString &objectName, const QColor &text, bool background,
                            double scale);

/// "rgba(r, g, b, a)" for style sheets.
QString cssColor(const QColor &c);

} // namespace platform
