#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QWidget;

namespace platform {

class Native;

/// Base of the native widgets that lie over the content at a rectangle in content units: text
/// inputs and web views. It keeps the widget at its rectangle when the host changes size.
///
/// Ownership: the object is a QObject child of Native; its widget is a child of Native's host
/// and dies with the object at the latest. remove() destroys both from the event loop, so a
/// listener may remove the overlay it is called for; hold overlays in a QPointer.
class NativeOverlay : public QObject {
    Q_OBJECT
public:
    ~NativeOverlay() override;

    void setRect(const QRectF &rect);
    QRectF rect() const { return m_rect; }
    void setVisible(bool visible);
    bool isVisible() const;

    /// Takes the overlay off the screen at once; the object is freed from the event loop.
    void remove();

    /// The widget, for the platform layer only; null once it is gone.
    QWidget *widget() const;

protected:
    NativeOverlay(Native &native, const QRectF &rect);
    /// Takes `widget` (a child of the host), places and shows it.
    void adopt(QWidget *widget);
    /// Runs after every placement, with the widget present.
    virtual void placed() {}
    /// Runs first in remove().
    virtual void removing() {}

    Native &m_native;

private:
    void place();

    QPointer<QWidget> m_widget;
    QRectF m_rect;
};

} // namespace platform
