#pragma once

#include "platform/clock.h"
#include "platform/display.h"

#include <QMetaObject>
#include <deque>
#include <functional>

namespace platform {

struct ScrollViewOptions {
    double left = 0, top = 0, width = 320, height = 480;
    double scrollHeight = 0;         ///< height of the content; 0: measured from the content
    std::optional<Color> background; ///< nothing: transparent
    bool locked = false;
    /// Called with the phases of a drag (Began, Moved, Ended) on the view.
    std::function<void(const TouchEvent &)> listener;
};

/// A vertical scroll view: a clipped window onto a content group that the finger drags, with
/// momentum after release and a spring back at the ends. `contentPosition()` is the content's
/// offset: 0 at the top, negative when scrolled down. Owns its content group.
class ScrollView : public Group {
    Q_OBJECT
public:
    ScrollView(Group *parent, ScrollViewOptions options);
    ~ScrollView() override;

    /// Objects of the scrolling content go into this group.
    Group *content() const { return m_content; }
    void setScrollHeight(double h);
    double scrollHeight() const;
    double viewWidth() const { return m_options.width; }
    double viewHeight() const { return m_options.height; }
    double contentPosition() const;
    void setContentPosition(double y);
    /// Scrolls to `y` (clamped to the content) over `ms` milliseconds.
    void scrollToPosition(double y, double ms);
    void scrollToTop(double ms) { scrollToPosition(0, ms); }
    void scrollToBottom(double ms);
    /// Scrolls, over `ms`, just far enough that the content's band from `top` to `bottom` (in
    /// content coordinates) is in view, with `margin` to spare; a band already in view stays
    /// where it is. A band taller than the view shows its top.
    void reveal(double top, double bottom, double margin, double ms);
    void setLocked(bool l) { m_options.locked = l; }
    bool isLocked() const { return m_options.locked; }
    bool isMoving() const;

    /// Takes over a touch that began on an object inside the view: that object receives
    /// Cancelled, and the drag continues here from the touch's start.
    void takeFocus(const TouchEvent &e);

protected:
    /// Called whenever the content moved (drag, momentum, scroll-to).
    virtual void contentMoved() {}
    double minPosition() const;

private:
    bool handle(const TouchEvent &e);
    void stopMotion();
    void startMomentum();
    void onFrame(double now);
    void moveContentTo(double y);

    ScrollViewOptions m_options;
    Group *m_content = nullptr;
    Rect *m_background = nullptr;
    bool m_dragging = false;
    double m_dragStartPos = 0, m_dragStartY = 0;
    std::deque<std::pair<double, double>> m_samples; // (time, finger y)
    double m_velocity = 0;                           // units per ms
    double m_lastFrame = 0;
    bool m_momentum = false;
    ClockId m_scrollTo = 0;
    QMetaObject::Connection m_frameConn;
};

} // namespace platform
