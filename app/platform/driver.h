#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace platform {

class DisplayObject;
class Native;
class Stage;

/// Drives a stage the way a finger does: finds what is shown by its text or object name and
/// touches it, moving the stage's clock a little between the steps of a touch. Used where the
/// app is run without a user (the tour, the tests). Refers to the stage and the native
/// facilities, which must outlive it; owns nothing.
class Driver {
public:
    Driver(Stage &stage, Native &native) : m_stage(stage), m_native(native) {}

    /// The front-most shown object whose text or object name equals `key`; null if none.
    DisplayObject *find(const QString &key) const;
    /// Every shown object whose text or object name equals `key`, front-most first.
    QVector<DisplayObject *> findAll(const QString &key) const;
    /// Every shown object's text, front to back.
    QStringList visibleTexts() const;

    /// Presses and releases the centre of the object found by `key`. False when not found.
    bool tap(const QString &key);
    void tapAt(QPointF p);
    /// A press is refused, as on a device, while a native alert or the activity indicator
    /// keeps the finger off the content.
    void press(QPointF p);
    void moveTo(QPointF p);
    void release(QPointF p);
    /// Drags from `from` to `to` in `steps` moves over `ms` milliseconds, then releases.
    void drag(QPointF from, QPointF to, int steps = 10, double ms = 200);
    /// Moves the clock on; a step of about one frame follows every touch.
    void advance(double ms);

    /// Whether the object and every group above it are shown.
    static bool isShown(const DisplayObject *o);

private:
    Stage &m_stage;
    Native &m_native;
};

} // namespace platform
