#include "platform/clock.h"

#include "platform/display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {
constexpr double kFrameMs = 1000.0 / 60.0;
}

struct Clock::Timer {
    double due = 0;
    double interval = 0;
    int remaining = 1;  // <= 0: for ever
    std::function<void()> fn;
    QPointer<QObject> context;
    bool hasContext = false;
};

struct Clock::Transition {
    QPointer<DisplayObject> target;
    TransitionParams params;
    double start = 0;  // time the movement begins (after the delay)
    bool started = false;
    // Values at the moment the movement began.
    double x = 0, y = 0, xScale = 1, yScale = 1, alpha = 1, rotation = 0;
};

Clock::Clock(Mode mode, QObject *parent)
    : QObject(parent), m_mode(mode), m_rng(std::random_device{}())
{
    m_wallBase = QDateTime::currentMSecsSinceEpoch();
    if (m_mode == Mode::Real) {
        m_elapsed = std::make_unique<QElapsedTimer>();
        m_elapsed->start();
        m_tick = new QTimer(this);
        m_tick->setTimerType(Qt::PreciseTimer);
        m_tick->setSingleShot(true);
        m_tick->setInterval(int(kFrameMs));
        connect(m_tick, &QTimer::timeout, this, [this] { onRealTick(); });
        m_tick->start();
    }
}

Clock::~Clock() = default;

qint64 Clock::unixTime() const
{
    if (m_mode == Mode::Real)
        return QDateTime::currentSecsSinceEpoch();
    return qint64(std::floor((double(m_wallBase) + m_now) / 1000.0));
}

QDateTime Clock::localDateTime() const
{
    return QDateTime::fromSecsSinceEpoch(unixTime());
}

void Clock::setWallTime(qint64 unixSeconds)
{
    if (m_mode == Mode::Virtual)
        m_wallBase = unixSeconds * 1000 - qint64(std::llround(m_now));
}

ClockId Clock::after(double delayMs, std::function<void()> fn, int iterations, QObject *context)
{
    auto t = std::make_unique<Timer>();
    t->interval = std::max(0.0, delayMs);
    t->due = m_now + t->interval;
    t->remaining = iterations;
    t->fn = std::move(fn);
    t->context = context;
    t->hasContext = context != nullptr;
    const ClockId id = m_nextId++;
    m_timers.emplace(id, std::move(t));
    return id;
}

void Clock::cancel(ClockId id)
{
    m_timers.erase(id);
    m_transitions.erase(id);
}

void Clock::cancelAll(QObject *context)
{
    std::erase_if(m_timers, [context](const auto &kv) {
        return kv.second->hasContext && kv.second->context == context;
    });
}

bool Clock::isActive(ClockId id) const
{
    return m_timers.count(id) || m_transitions.count(id);
}

ClockId Clock::transition(DisplayObject *target, TransitionParams params)
{
    auto tr = std::make_unique<Transition>();
    tr->target = target;
    tr->start = m_now + std::max(0.0, params.delay);
    tr->params = std::move(params);
    const ClockId id = m_nextId++;
    m_transitions.emplace(id, std::move(tr));
    return id;
}

void Clock::cancelTransitions(DisplayObject *target)
{
    std::erase_if(m_transitions, [target](const auto &kv) {
        return kv.second->target == target;
    });
}

void Clock::advance(double ms)
{
    if (m_mode != Mode::Virtual || ms < 0)
        return;
    step(m_now + ms);
    // Objects removed during these steps are freed here, where no listener is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int Clock::randomInt(int lo, int hi)
{
    if (hi < lo)
        std::swap(lo, hi);
    return std::uniform_int_distribution<int>(lo, hi)(m_rng);
}

double Clock::random()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng);
}

void Clock::onRealTick()
{
    m_tick->start(int(kFrameMs)); // ticks on should a timer's work run an event loop of its own
    step(double(m_elapsed->nsecsElapsed()) / 1e6);
    // Woken for the next frame of the 60 Hz grid or the next timer, whichever comes first: a
    // timer of fixed period would drift off the grid each time the event loop is held up, and
    // then make the timers due after the hold-up up to a frame late.
    double next = m_nextFrame;
    for (const auto &[id, t] : m_timers)
        next = std::min(next, t->due);
    const double wait = next - double(m_elapsed->nsecsElapsed()) / 1e6;
    m_tick->start(std::max(1, int(std::ceil(wait))));
}

// Runs, in time order, every timer and frame that falls due up to `to`. A timer that is due at
// the same moment as a frame runs first, so a frame sees the effects of the timers before it.
void Clock::step(double to)
{
    // A real clock that fell behind (a stalled event loop) draws one frame, not a burst.
    if (m_mode == Mode::Real && to - m_nextFrame > 2 * kFrameMs)
        m_nextFrame = to;
    for (;;) {
        double nextTimer = std::numeric_limits<double>::infinity();
        ClockId nextId = 0;
        for (const auto &[id, t] : m_timers) {
            if (t->due < nextTimer) {
                nextTimer = t->due;
                nextId = id;
            }
        }
        const double next = std::min(nextTimer, m_nextFrame);
        if (next > to)
            break;
        m_now = std::max(m_now, next);
        if (nextTimer <= m_nextFrame) {
            auto it = m_timers.find(nextId);
            Timer &t = *it->second;
            if (t.hasContext && !t.context) {
                m_timers.erase(it);
                continue;
            }
            std::function<void()> fn = t.fn;
            if (t.remaining == 1) {
                m_timers.erase(it);
            } else {
                if (t.remaining > 1)
                    --t.remaining;
                // A zero interval repeating timer still moves on by one frame, never loops.
                t.due += t.interval > 0 ? t.interval : kFrameMs;
            }
            fn();
        } else {
            m_nextFrame += kFrameMs;
            runFrame();
        }
        if (m_mode == Mode::Virtual)
            QCoreApplication::sendPostedEvents();
    }
    m_now = std::max(m_now, to);
}

void Clock::runFrame()
{
    std::vector<ClockId> ids;
    ids.reserve(m_transitions.size());
    for (const auto &kv : m_transitions)
        ids.push_back(kv.first);
    for (ClockId id : ids) {
        auto it = m_transitions.find(id);
        if (it == m_transitions.end())
            continue;
        Transition &tr = *it->second;
        DisplayObject *obj = tr.target;
        if (!obj) {
            m_transitions.erase(it);
            continue;
        }
        if (m_now < tr.start)
            continue;
        if (!tr.started) {
            tr.started = true;
            tr.start = m_now;
            tr.x = obj->x();
            tr.y = obj->y();
            tr.xScale = obj->xScale();
            tr.yScale = obj->yScale();
            tr.alpha = obj->alpha();
            tr.rotation = obj->rotation();
        }
        const TransitionParams &p = tr.params;
        const double t = p.time <= 0 ? 1.0 : std::clamp((m_now - tr.start) / p.time, 0.0, 1.0);
        const double e = ease(p.easing, t);
        auto mix = [e](double a, double b) { return a + (b - a) * e; };
        if (p.x)
            obj->setX(t >= 1 ? *p.x : mix(tr.x, *p.x));
        if (p.y)
            obj->setY(t >= 1 ? *p.y : mix(tr.y, *p.y));
        if (p.xScale)
            obj->setXScale(t >= 1 ? *p.xScale : mix(tr.xScale, *p.xScale));
        if (p.yScale)
            obj->setYScale(t >= 1 ? *p.yScale : mix(tr.yScale, *p.yScale));
        if (p.alpha)
            obj->setAlpha(t >= 1 ? *p.alpha : mix(tr.alpha, *p.alpha));
        if (p.rotation)
            obj->setRotation(t >= 1 ? *p.rotation : mix(tr.rotation, *p.rotation));
        if (t >= 1) {
            std::function<void()> done = std::move(it->second->params.onComplete);
            m_transitions.erase(it);
            if (done)
                done();
        }
    }
    emit frame(m_now);
}

double ease(Easing e, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (e) {
    case Easing::Linear:
        return t;
    case Easing::InQuad:
        return t * t;
    case Easing::OutQuad:
        return t * (2 - t);
    case Easing::InOutQuad:
        return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Easing::OutBack: {
        constexpr double s = 1.70158;
        const double u = t - 1;
        return u * u * ((s + 1) * u + s) + 1;
    }
    case Easing::OutCubic: {
        const double u = t - 1;
        return u * u * u + 1;
    }
    }
    return t;
}

}  // namespace platform
