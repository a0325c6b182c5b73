#pragma once

#include "platform/widgets/scrollview.h"

#include <QStringList>

namespace platform {

struct PickerWheelOptions {
    double left = 20, top = 100, width = 280;
    double rowHeight = 40;
    int visibleRows = 5;  ///< odd; the middle one is the selection
    QStringList values;
    int startIndex = 0;
    double fontSize = 20;
    std::function<void(int index)> onChange;
};

/// A single-column picker wheel: the values scroll under a fixed band, and the value in the
/// band when the wheel comes to rest is the selection. Owns its rows.
class PickerWheel : public ScrollView {
    Q_OBJECT
public:
    PickerWheel(Group *parent, PickerWheelOptions options);
    int currentIndex() const;
    QString currentValue() const;
    /// Moves the wheel to `index` over `ms` milliseconds.
    void selectIndex(int index, double ms = 0);

protected:
    void contentMoved() override;

private:
    void snap();
    PickerWheelOptions m_options;
    int m_lastIndex = -1;
    bool m_snapping = false;
};

}  // namespace platform
