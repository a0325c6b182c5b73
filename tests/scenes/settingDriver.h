#pragma once

// Driving the settings screen from tests: its rows lie in a scroll view, and the lower ones
// sit below the screen's edge until the rows are scrolled.

#include "harness/harness.h"
#include "platform/widgets/scrollview.h"
#include "scenes/setting.h"

namespace vastelo::test {

inline SettingScene *settingScene(Harness &h)
{
    return qobject_cast<SettingScene *>(h.composer().scene("setting"));
}

/// Scrolls the rows so that row `n` is in view and taps its button. False when the settings
/// screen or the row is not shown.
inline bool tapSettingRow(Harness &h, int n)
{
    const QString name = QStringLiteral("settingRow%1").arg(n);
    platform::ScrollView *scroll = settingScene(h) ? settingScene(h)->scrollView() : nullptr;
    platform::DisplayObject *row = h.find(name);
    if (!scroll || !row)
        return false;
    const double bottom = row->contentBounds().bottom();
    if (bottom > 470)
        scroll->setContentPosition(scroll->contentPosition() - (bottom - 440));
    h.advance(16);
    return h.tap(name);
}

} // namespace vastelo::test
