#include "platform/native/overlay.h"

#include "platform/native/native.h"

#include <QWidget>

namespace platform {

NativeOverlay::NativeOverlay(Native &native, const QRectF &rect)
    : QObject(&native), m_native(native), m_rect(rect)
{
    connect(&native, &Native::hostResized, this, [this] { place(); });
}

NativeOverlay::~NativeOverlay()
{
    delete m_widget.data();
}

void NativeOverlay::adopt(QWidget *widget)
{
    m_widget = widget;
    place();
    widget->show();
}

QWidget *NativeOverlay::widget() const
{
    return m_widget;
}

void NativeOverlay::setRect(const QRectF &rect)
{
    m_rect = rect;
    place();
}

void NativeOverlay::setVisible(bool visible)
{
    if (m_widget)
        m_widget->setVisible(visible);
}

bool NativeOverlay::isVisible() const
{
    return m_widget && !m_widget->isHidden();
}

void NativeOverlay::remove()
{
    removing();
    // The widget may be in the middle of a signal that led here: it goes later.
    if (m_widget) {
        m_widget->hide();
        m_widget->deleteLater();
    }
    deleteLater();
}

void NativeOverlay::place()
{
    if (!m_widget)
        return;
    m_widget->setGeometry(m_native.toHost(m_rect).toAlignedRect());
    placed();
}

} // namespace platform
