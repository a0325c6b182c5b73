#pragma once

// Internal to the native facilities: the widget of one alert.

#include "platform/native/native.h"

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace platform {

/// One open alert: a dimmer over the whole host that takes every click, and in its middle a
/// card with the title, the message and a row (two buttons or fewer) or a column of buttons.
/// It never runs an event loop of its own; a button press reports through `onPressed`.
///
/// Ownership: a child of the host; Native closes and frees it.
class AlertFrame : public QWidget {
    Q_OBJECT
public:
    /// `onPressed` receives the button's position from 1.
    AlertFrame(QWidget *host, const AlertInfo &info, std::function<void(int)> onPressed);

    const AlertInfo &info() const { return m_info; }
    /// Sizes and colours: `scale` is pixels per content unit.
    void setLook(double scale, bool dark);
    /// Clicks button `index` (from 1). False when there is none.
    bool press(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void placeCard();

    AlertInfo m_info;
    std::function<void(int)> m_onPressed;
    QColor m_dimmer;
    double m_scale = 1;
    QFrame *m_card = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QScrollArea *m_messageArea = nullptr;
    QList<QPushButton *> m_buttons;
    QList<QFrame *> m_separators;
};

} // namespace platform
