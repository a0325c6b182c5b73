#include "platform/widgets/pickerwheel.h"

#include "platform/stage.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
ScrollViewOptions scrollOptions(const PickerWheelOptions &o)
{
    ScrollViewOptions s;
    s.left = o.left;
    s.top = o.top;
    s.width = o.width;
    s.height = o.rowHeight * o.visibleRows;
    s.background = Color{0.97, 0.97, 0.97, 1};
    return s;
}
}  // namespace

PickerWheel::PickerWheel(Group *parent, PickerWheelOptions options)
    : ScrollView(parent, scrollOptions(options)), m_options(std::move(options))
{
    const double pad = m_options.rowHeight * (m_options.visibleRows / 2);
    for (int i = 0; i < m_options.values.size(); ++i) {
        auto *t = new Text(content(), m_options.values[i], m_options.width / 2,
                           pad + m_options.rowHeight * (i + 0.5),
                           TextOptions{Font::Sans, m_options.fontSize, 0, TextAlign::Center});
        t->setColor({0.1, 0.1, 0.1, 1});
    }
    setScrollHeight(2 * pad + m_options.rowHeight * m_options.values.size());
    auto *band = new Rect(this, m_options.width / 2, pad + m_options.rowHeight / 2,
                          m_options.width, m_options.rowHeight);
    band->setFillColor({0.2, 0.45, 0.85, 0.12});
    band->setStrokeColor({0.2, 0.45, 0.85, 0.5});
    band->setStrokeWidth(1);
    selectIndex(std::clamp(m_options.startIndex, 0, std::max(0, int(m_options.values.size()) - 1)));
    m_lastIndex = currentIndex();
    connect(&stage()->clock(), &Clock::frame, this, [this](double) {
        if (!isMoving() && !m_snapping) {
            const double y = contentPosition();
            const double snapped = -std::round(-y / m_options.rowHeight) * m_options.rowHeight;
            if (std::abs(snapped - y) > 0.01)
                snap();
        }
    });
}

int PickerWheel::currentIndex() const
{
    if (m_options.values.isEmpty())
        return -1;
    const int i = int(std::lround(-contentPosition() / m_options.rowHeight));
    return std::clamp(i, 0, int(m_options.values.size()) - 1);
}

QString PickerWheel::currentValue() const
{
    const int i = currentIndex();
    return i >= 0 ? m_options.values[i] : QString();
}

void PickerWheel::selectIndex(int index, double ms)
{
    scrollToPosition(-index * m_options.rowHeight, ms);
}

void PickerWheel::snap()
{
    m_snapping = true;
    selectIndex(currentIndex(), 150);
    m_snapping = false;
}

void PickerWheel::contentMoved()
{
    const int i = currentIndex();
    if (i != m_lastIndex && m_lastIndex >= 0) {
        m_lastIndex = i;
        if (m_options.onChange)
            m_options.onChange(i);
    }
}

}  // namespace platform
