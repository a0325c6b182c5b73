#include "platform/widgets/scrollview.h"

#include "platform/stage.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kFriction = 0.996;   // velocity kept per ms of momentum
constexpr double kMinVelocity = 0.02; // units per ms below which momentum stops
constexpr double kSpringMs = 300;
constexpr double kOverscrollResistance = 0.4;
} // namespace

ScrollView::ScrollView(Group *parent, ScrollViewOptions options)
    : Group(parent), m_options(std::move(options))
{
    setPosition(m_options.left, m_options.top);
    setClip(m_options.width, m_options.height);
    m_background = new Rect(this, m_options.width / 2, m_options.height / 2, m_options.width,
                            m_options.height);
    m_background->setFillColor(m_options.background.value_or(Color{1, 1, 1, 0}));
    m_background->setHitTestable(true);
    m_content = new Group(this);
    onTouch([this](const TouchEvent &e) { return handle(e); });
}

ScrollView::~ScrollView()
{
    QObject::disconnect(m_frameConn);
}

void ScrollView::setScrollHeight(double h)
{
    m_options.scrollHeight = h;
}

double ScrollView::scrollHeight() const
{
    if (m_options.scrollHeight > 0)
        return m_options.scrollHeight;
    const QRectF b = m_content->contentBounds();
    if (b.isNull())
        return 0;
    return m_content->stageToLocal(b.bottomRight()).y();
}

double ScrollView::minPosition() const
{
    return std::min(0.0, m_options.height - scrollHeight());
}

double ScrollView::contentPosition() const
{
    return m_content->y();
}

void ScrollView::setContentPosition(double y)
{
    stopMotion();
    moveContentTo(y);
}

void ScrollView::moveContentTo(double y)
{
    m_content->setY(y);
    contentMoved();
}

void ScrollView::scrollToPosition(double y, double ms)
{
    stopMotion();
    y = std::clamp(y, minPosition(), 0.0);
    if (ms <= 0) {
        moveContentTo(y);
        return;
    }
    TransitionParams p;
    p.y = y;
    p.time = ms;
    p.easing = Easing::OutQuad;
    p.onComplete = [this] { m_scrollTo = 0; };
    m_scrollTo = stage()->clock().transition(m_content, std::move(p));
    m_frameConn = connect(&stage()->clock(), &Clock::frame, this, [this](double) {
        contentMoved();
        if (!m_scrollTo)
            QObject::disconnect(m_frameConn);
    });
}

void ScrollView::scrollToBottom(double ms)
{
    scrollToPosition(minPosition(), ms);
}

void ScrollView::reveal(double top, double bottom, double margin, double ms)
{
    const double shownTop = -contentPosition();
    const double shownBottom = shownTop + m_options.height;
    if (top - margin >= shownTop && bottom + margin <= shownBottom)
        return;
    const double needed =
        bottom + margin > shownBottom ? bottom + margin - m_options.height : top - margin;
    scrollToPosition(-std::min(needed, top - margin), ms);
}

bool ScrollView::isMoving() const
{
    return m_dragging || m_momentum || m_scrollTo != 0;
}

void ScrollView::stopMotion()
{
    if (m_scrollTo) {
        stage()->clock().cancel(m_scrollTo);
        m_scrollTo = 0;
    }
    m_momentum = false;
    QObject::disconnect(m_frameConn);
}

void ScrollView::takeFocus(const TouchEvent &e)
{
    DisplayObject *previous = stage()->focus();
    if (previous && previous != this) {
        TouchEvent c = e;
        c.phase = TouchPhase::Cancelled;
        c.target = previous;
        previous->dispatchTouch(c);
    }
    stage()->setFocus(this);
    TouchEvent b = e;
    b.phase = TouchPhase::Began;
    b.target = this;
    handle(b);
    // Count the movement so far, so the content does not jump when the drag is taken over.
    TouchEvent m = e;
    m.phase = TouchPhase::Moved;
    handle(m);
}

bool ScrollView::handle(const TouchEvent &e)
{
    if (m_options.locked)
        return false;
    switch (e.phase) {
    case TouchPhase::Began:
        stopMotion();
        stage()->setFocus(this);
        m_dragging = true;
        m_dragStartPos = m_content->y();
        m_dragStartY = e.yStart;
        m_samples.clear();
        m_samples.emplace_back(e.time, e.y);
        break;
    case TouchPhase::Moved: {
        if (!m_dragging)
            return false;
        double y = m_dragStartPos + (e.y - m_dragStartY);
        const double lo = minPosition();
        if (y > 0)
            y *= kOverscrollResistance;
        else if (y < lo)
            y = lo + (y - lo) * kOverscrollResistance;
        moveContentTo(y);
        m_samples.emplace_back(e.time, e.y);
        while (m_samples.size() > 2 && e.time - m_samples.front().first > 100)
            m_samples.pop_front();
        break;
    }
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        if (!m_dragging)
            return false;
        m_dragging = false;
        stage()->setFocus(nullptr);
        m_velocity = 0;
        if (m_samples.size() >= 2) {
            const auto &[t0, y0] = m_samples.front();
            const auto &[t1, y1] = m_samples.back();
            if (t1 > t0 && e.time - t1 < 100)
                m_velocity = (y1 - y0) / (t1 - t0);
        }
        startMomentum();
        break;
    }
    if (m_options.listener)
        m_options.listener(e);
    return true;
}

void ScrollView::startMomentum()
{
    const double y = m_content->y();
    const double lo = minPosition();
    if (y > 0 || y < lo) {
        scrollToPosition(y > 0 ? 0 : lo, kSpringMs);
        return;
    }
    if (std::abs(m_velocity) < kMinVelocity)
        return;
    m_momentum = true;
    m_lastFrame = stage()->clock().now();
    m_frameConn =
        connect(&stage()->clock(), &Clock::frame, this, [this](double now) { onFrame(now); });
}

void ScrollView::onFrame(double now)
{
    if (!m_momentum)
        return;
    const double dt = std::max(0.0, now - m_lastFrame);
    m_lastFrame = now;
    m_velocity *= std::pow(kFriction, dt);
    double y = m_content->y() + m_velocity * dt;
    const double lo = minPosition();
    bool stop = std::abs(m_velocity) < kMinVelocity;
    if (y > 0 || y < lo) {
        y = std::clamp(y, lo, 0.0);
        stop = true;
    }
    moveContentTo(y);
    if (stop) {
        m_momentum = false;
        QObject::disconnect(m_frameConn);
    }
}

} // namespace platform
