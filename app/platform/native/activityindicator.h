#pragma once

// Internal to the native facilities: the activity indicator's widget.

#include <QWidget>

namespace platform {

class Clock;

/// A spinner in the middle of the host over a clear layer that takes every click, so that the
/// content cannot be touched while work is in progress. It turns with the platform clock's
/// frames, so a virtual clock stops it.
///
/// Ownership: a child of the host; the clock must outlive it.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    ActivityIndicator(QWidget *host, Clock &clock);

    /// Size of the spinner's plate in pixels, and light or dark plate.
    void setLook(double scale, bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    double m_angle = 0;
    double m_scale = 1;
    bool m_dark = false;
};

} // namespace platform
