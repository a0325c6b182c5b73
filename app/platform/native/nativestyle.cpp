#include "platform/native/nativestyle.h"

#include <algorithm>
#include <cmath>

namespace platform {

QFont nativeFont(double pixelSize, bool bold)
{
    QFont f(QStringLiteral("Noto Sans CJK TC"));
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

AlertPalette alertPalette(bool dark)
{
    if (dark) {
        return {QColor(0, 0, 0, 140),  QColor(44, 48, 62), QColor(240, 242, 248),
                QColor(196, 200, 212), QColor(70, 75, 92), QColor(120, 176, 255),
                QColor(58, 63, 80)};
    }
    return {QColor(0, 0, 0, 100),  QColor(250, 250, 252), QColor(28, 28, 32),   QColor(72, 72, 80),
            QColor(218, 218, 224), QColor(10, 106, 222),  QColor(232, 232, 238)};
}

QString cssColor(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QString textInputStyleSheet(const QString &objectName, const QColor &text, bool background,
                            double scale)
{
    const QString selector = QStringLiteral("#") + objectName;
    if (!background) {
        return QStringLiteral("%1 { background: transparent; border: none; color: %2; }")
            .arg(selector, cssColor(text));
    }
    const int radius = std::max(2, int(std::lround(4 * scale)));
    const int pad = std::max(1, int(std::lround(3 * scale)));
    return QStringLiteral("%1 { background: white; color: %2; border: 1px solid #c4c6cc;"
                          " border-radius: %3px; padding: 0 %4px; }"
                          " %1:focus { border: 1px solid #3d7be0; }")
        .arg(selector, cssColor(text))
        .arg(radius)
        .arg(pad);
}

} // namespace platform
