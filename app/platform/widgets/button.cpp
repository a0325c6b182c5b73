#include "platform/widgets/button.h"

#include "platform/stage.h"
#include "platform/widgets/scrollview.h"

#include <cmath>

namespace platform {

Button::Button(Group *parent, double x, double y, ButtonOptions options)
    : Group(parent), m_options(std::move(options))
{
    setPosition(x, y);
    const double w = m_options.width, h = m_options.height;
    // An invisible rectangle gives every look the same touch area.
    m_hit = new Rect(this, 0, 0, w, h);
    m_hit->setFillColor({1, 1, 1, 0});
    m_hit->setHitTestable(true);
    switch (m_options.look) {
    case ButtonOptions::Look::Invisible:
        break;
    case ButtonOptions::Look::Rect: {
        auto *r = new Rect(this, 0, 0, w, h);
        r->setStrokeColor(m_options.stroke);
        r->setStrokeWidth(m_options.strokeWidth);
        m_shape = r;
        break;
    }
    case ButtonOptions::Look::RoundedRect: {
        auto *r = new RoundedRect(this, 0, 0, w, h, m_options.cornerRadius);
        r->setStrokeColor(m_options.stroke);
        r->setStrokeWidth(m_options.strokeWidth);
        m_shape = r;
        break;
    }
    case ButtonOptions::Look::Image:
        m_shape = Image::create(this, m_options.image, 0, 0, w, h);
        if (!m_options.imageOver.isEmpty()) {
            m_overImage = Image::create(this, m_options.imageOver, 0, 0, w, h);
            if (m_overImage)
                m_overImage->setVisible(false);
        }
        break;
    }
    if (!m_options.label.isEmpty())
        setLabel(m_options.label);
    showPressed(false);
    onTouch([this](const TouchEvent &e) { return handle(e); });
}

void Button::setLabel(const QString &label)
{
    if (!m_labelText) {
        m_labelText = new Text(this, label, 0, 0, m_options.labelOptions);
        m_labelText->setColor(m_pressed ? m_options.labelColorOver : m_options.labelColor);
    } else {
        m_labelText->setText(label);
    }
}

void Button::setFillColor(Color rest, Color over)
{
    m_options.fill = rest;
    m_options.fillOver = over;
    showPressed(m_pressed);
}

void Button::setLabelColor(Color rest, Color over)
{
    m_options.labelColor = rest;
    m_options.labelColorOver = over;
    showPressed(m_pressed);
}

void Button::showPressed(bool p)
{
    m_pressed = p;
    if (auto *s = qobject_cast<Shape *>(m_shape))
        s->setFillColor(p ? m_options.fillOver : m_options.fill);
    if (m_overImage) {
        m_overImage->setVisible(p);
        if (m_shape)
            m_shape->setVisible(!p);
    }
    if (m_labelText)
        m_labelText->setColor(p ? m_options.labelColorOver : m_options.labelColor);
}

bool Button::inside(const TouchEvent &e) const
{
    return m_hit->hitTest(QPointF(e.x, e.y));
}

ScrollView *Button::scrollViewAbove() const
{
    for (QObject *p = parent(); p; p = p->parent()) {
        if (auto *sv = qobject_cast<ScrollView *>(p))
            return sv;
    }
    return nullptr;
}

bool Button::handle(const TouchEvent &e)
{
    if (!m_enabled && e.phase == TouchPhase::Began)
        return false;
    switch (e.phase) {
    case TouchPhase::Began:
        m_tracking = true;
        stage()->setFocus(this);
        showPressed(true);
        if (m_options.onPress)
            m_options.onPress(e);
        return true;
    case TouchPhase::Moved: {
        if (!m_tracking)
            return false;
        const double moved = std::hypot(e.x - e.xStart, e.y - e.yStart);
        if (moved > m_options.scrollHandOff) {
            if (ScrollView *sv = scrollViewAbove()) {
                sv->takeFocus(e);  // sends us Cancelled
                return true;
            }
        }
        showPressed(inside(e));
        return true;
    }
    case TouchPhase::Ended: {
        if (!m_tracking)
            return false;
        m_tracking = false;
        const bool release = inside(e) && m_enabled;
        showPressed(false);
        stage()->setFocus(nullptr);
        if (release && m_options.onRelease)
            m_options.onRelease(e);
        return true;
    }
    case TouchPhase::Cancelled:
        m_tracking = false;
        showPressed(false);
        return true;
    }
    return false;
}

}  // namespace platform
