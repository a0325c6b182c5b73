#include "platform/native/activityindicator.h"

#include "platform/clock.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace platform {

namespace {

constexpr double kPlate = 76; // content units
constexpr double kTurnsPerSecond = 1;

} // namespace

ActivityIndicator::ActivityIndicator(QWidget *host, Clock &clock) : QWidget(host)
{
    setObjectName(QStringLiteral("nativeActivityIndicator"));
    connect(&clock, &Clock::frame, this, [this](double now) {
        if (isVisible()) {
            m_angle = std::fmod(now * 0.36 * kTurnsPerSecond, 360.0);
            update();
        }
    });
}

void ActivityIndicator::setLook(double scale, bool dark)
{
    m_scale = scale;
    m_dark = dark;
    update();
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = kPlate * m_scale;
    const QRectF plate(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2),
                       QSizeF(side, side));
    p.setPen(Qt::NoPen);
    p.setBrush(m_dark ? QColor(230, 232, 240, 220) : QColor(20, 22, 30, 190));
    p.drawRoundedRect(plate, side * 0.16, side * 0.16);

    const QColor ink = m_dark ? QColor(30, 34, 46) : QColor(255, 255, 255);
    const double ring = side * 0.46;
    const QRectF arc(plate.center() - QPointF(ring / 2, ring / 2), QSizeF(ring, ring));
    QPen track(QColor(ink.red(), ink.green(), ink.blue(), 60), side * 0.07);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(arc);
    QPen head(ink, side * 0.07, Qt::SolidLine, Qt::RoundCap);
    p.setPen(head);
    // Qt's angles are counter-clockwise in 1/16 degree; the arc turns clockwise.
    p.drawArc(arc, int(-m_angle * 16), 100 * 16);
}

void ActivityIndicator::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

} // namespace platform
