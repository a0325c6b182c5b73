#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

class QElapsedTimer;
class QTimer;

namespace platform {

class DisplayObject;

/// Identifies a timer or transition started on the clock; 0 is never a valid id.
using ClockId = std::uint64_t;

enum class Easing { Linear, InQuad, OutQuad, InOutQuad, OutBack, OutCubic };

/// Target values of a transition. Unset members are left alone.
struct TransitionParams {
    std::optional<double> x, y, xScale, yScale, alpha, rotation;
    double time = 500;  ///< duration in ms
    double delay = 0;   ///< ms before the transition starts moving
    Easing easing = Easing::Linear;
    std::function<void()> onComplete;
};

/// The platform's notion of time: the frame clock, the wall clock, timers, transitions and the
/// random generator. In the app it follows real time at 60 frames a second; in tests it is
/// virtual and moves only when advance() is called, so nothing ever waits for real time.
///
/// Timers and transitions run on the event thread, in the order they fall due. A timer may
/// have a context object: it is cancelled when the context is destroyed. A transition is
/// cancelled when its target is destroyed.
class Clock : public QObject {
    Q_OBJECT
public:
    enum class Mode { Real, Virtual };
    explicit Clock(Mode mode, QObject *parent = nullptr);
    ~Clock() override;

    Mode mode() const { return m_mode; }

    /// Milliseconds since the clock started (the frame clock).
    double now() const { return m_now; }
    /// Seconds since the Unix epoch. Virtual clocks start at the wall time given by
    /// setWallTime() (default: the real time at construction) and move with advance().
    qint64 unixTime() const;
    /// Local date and time of unixTime().
    QDateTime localDateTime() const;
    /// Sets the wall clock of a virtual clock (tests). Ignored on a real clock.
    void setWallTime(qint64 unixSeconds);

    /// Calls fn after delayMs, `iterations` times (0 or less: for ever), every delayMs.
    /// The timer dies with `context` if one is given.
    ClockId after(double delayMs, std::function<void()> fn, int iterations = 1,
                  QObject *context = nullptr);
    /// Cancels a timer or a transition. Unknown or finished ids are ignored.
    void cancel(ClockId id);
    /// Cancels every timer whose context is `context`.
    void cancelAll(QObject *context);
    bool isActive(ClockId id) const;

    /// Moves `target` towards the values in `params` on every frame.
    ClockId transition(DisplayObject *target, TransitionParams params);
    /// Cancels every transition of `target`.
    void cancelTransitions(DisplayObject *target);

    /// Virtual clocks only: moves time forward by ms, running due timers and transition frames
    /// in order (frames every 1000/60 ms), and processes posted Qt events between steps.
    void advance(double ms);

    /// The seedable random generator.
    void seed(std::uint32_t s) { m_rng.seed(s); }
    /// A whole number in [lo, hi].
    int randomInt(int lo, int hi);
    /// A number in [0, 1).
    double random();

signals:
    /// Emitted once per frame after timers and transitions ran.
    void frame(double now);

private:
    struct Timer;
    struct Transition;
    void step(double to);
    void runFrame();
    void onRealTick();

    Mode m_mode;
    double m_now = 0;
    double m_nextFrame = 0;
    qint64 m_wallBase = 0;  ///< unix ms at m_now == 0
    ClockId m_nextId = 1;
    std::map<ClockId, std::unique_ptr<Timer>> m_timers;
    std::map<ClockId, std::unique_ptr<Transition>> m_transitions;
    std::mt19937 m_rng;
    std::unique_ptr<QElapsedTimer> m_elapsed;
    QTimer *m_tick = nullptr;
};

/// Applies an easing curve to a progress value in [0, 1].
double ease(Easing e, double t);

}  // namespace platform
