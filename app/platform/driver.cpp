#include "platform/driver.h"

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/native/native.h"
#include "platform/stage.h"

#include <algorithm>
#include <functional>

namespace platform {

namespace {
constexpr double kStepMs = 16;
constexpr double kPressMs = 50;
} // namespace

bool Driver::isShown(const DisplayObject *o)
{
    for (const DisplayObject *p = o; p; p = p->parentGroup()) {
        if (!p->isVisible() || p->isRemoved() || p->alpha() <= 0)
            return false;
    }
    return true;
}

QVector<DisplayObject *> Driver::findAll(const QString &key) const
{
    QVector<DisplayObject *> out;
    std::function<void(DisplayObject *)> walk = [&](DisplayObject *o) {
        if (auto *g = qobject_cast<Group *>(o)) {
            const QVector<DisplayObject *> kids = g->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                walk(*it);
        }
        if ((o->text() == key || o->objectName() == key) && isShown(o))
            out.push_back(o);
    };
    walk(m_stage.root());
    return out;
}

DisplayObject *Driver::find(const QString &key) const
{
    const QVector<DisplayObject *> all = findAll(key);
    return all.isEmpty() ? nullptr : all.front();
}

QStringList Driver::visibleTexts() const
{
    QStringList out;
    std::function<void(DisplayObject *)> walk = [&](DisplayObject *o) {
        if (auto *g = qobject_cast<Group *>(o)) {
            const QVector<DisplayObject *> kids = g->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                walk(*it);
        } else if (!o->text().isEmpty() && isShown(o)) {
            out << o->text();
        }
    };
    walk(m_stage.root());
    return out;
}

bool Driver::tap(const QString &key)
{
    DisplayObject *o = find(key);
    if (!o)
        return false;
    tapAt(o->contentBounds().center());
    return true;
}

void Driver::tapAt(QPointF p)
{
    press(p);
    advance(kPressMs);
    release(p);
    advance(kStepMs);
}

void Driver::press(QPointF p)
{
    if (m_native.blocksTouches())
        return;
    m_stage.touchBegan(p);
}

void Driver::moveTo(QPointF p)
{
    m_stage.touchMoved(p);
}

void Driver::release(QPointF p)
{
    m_stage.touchEnded(p);
}

void Driver::drag(QPointF from, QPointF to, int steps, double ms)
{
    press(from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        advance(ms / steps);
        moveTo(from + (to - from) * (double(i) / steps));
    }
    release(to);
    advance(kStepMs);
}

void Driver::advance(double ms)
{
    m_stage.clock().advance(ms);
}

} // namespace platform
