#pragma once

#include "platform/display.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class QGraphicsScene;

namespace platform {

class Clock;

/// The device the app presents itself as. `Win` is the desktop proofreading build.
enum class Profile { Android, Ios, Win };

/// The platform name a profile reports: "Android", "iOS" or "Win".
QString platformName(Profile p);
/// Parses "android", "ios" or "win" (any case); nothing for anything else.
std::optional<Profile> parseProfile(const QString &name);
/// The host's profile: win on Windows, android elsewhere (whose back key is Escape here).
Profile hostProfile();

/// The largest rectangle of `aspect` (height / width) inside `area`, centred in it: the part
/// of a window that the content fills once its shape is fixed; the rest is letterbox.
QRect letterbox(QSize area, double aspect);
/// The largest window of `aspect` (height / width) whose frame, `frame` pixels wider and
/// taller than its inside, fits `available`. Never smaller than 160 x 240.
QSize largestWindow(QSize available, QSize frame, double aspect = 1.5);

/// Screen metrics in content units.
struct Metrics {
    double contentWidth = 320, contentHeight = 480;
    double aspectFactor = 1;   ///< vertical / horizontal content scale (units per pixel)
    double safeAreaTop = 0;    ///< top edge of the safe area
    double safeAreaHeight = 480;
    double statusBarHeight = 0;
};

/// What the device keeps for itself at the screen's edges, in content units: the status bar,
/// a notch or camera cut-out (top) and a home indicator (bottom).
struct Insets {
    double safeAreaTop = 0;     ///< top edge of the safe area
    double safeAreaBottom = 0;  ///< height below the safe area's bottom edge
    double statusBarHeight = 0;
};

struct StageOptions {
    QSize windowSize{640, 960};
    Profile profile = Profile::Android;
    Insets insets;
    bool showWindow = true;
    QString title = QStringLiteral("Vastelo");
};

/// The logical 320 x 480 screen: a QGraphicsScene shown stretched in a window, the root display
/// group, and the touch dispatcher. Owns the window, the scene and every display object (through
/// the root group). The clock is not owned and must outlive the stage.
///
/// Touches: a press, moves and the release arrive as began, moved and ended. Each goes to the
/// objects under the finger, front to back, until a listener returns true; an object that took
/// the focus (`setFocus`) receives every later phase of the touch alone. A release close to the
/// press is also a tap.
class Stage : public QObject {
    Q_OBJECT
public:
    Stage(Clock &clock, StageOptions options, QObject *parent = nullptr);
    ~Stage() override;

    Clock &clock() const { return m_clock; }
    Group *root() const { return m_root; }
    /// The group for what lies on top of everything (app-wide prompts and notices): a child of
    /// the root that is kept in front of the scenes' view groups. Made on first use and brought
    /// to the front on every call; the composer raises it again after each scene change.
    Group *overlayLayer();
    /// Brings the overlay layer, if there is one, in front of the root's other children.
    void raiseOverlayLayer();
    Profile profile() const { return m_options.profile; }
    QString platformName() const { return platform::platformName(m_options.profile); }
    Metrics metrics() const;

    /// Fixes the content's shape to the one it has now: the layout computed from the metrics
    /// stays true when the window is resized later, which fits the content into the largest
    /// rectangle of that shape and fills the rest with the background colour. Before this call
    /// the content is stretched to the window, as on a phone whose screen sets the shape.
    void lockAspect();
    /// The part of the window that the content fills, in window pixels.
    QRect contentRect() const;

    void setBackgroundColor(Color c);
    Color backgroundColor() const { return m_background; }

    /// The object that receives every phase of the current touch; null releases it.
    void setFocus(DisplayObject *o);
    DisplayObject *focus() const { return m_focus; }
    /// Sends a touch step at a point in content units, as the mouse does.
    void touchBegan(QPointF p);
    void touchMoved(QPointF p);
    void touchEnded(QPointF p);
    bool isTouching() const { return m_touching; }
    enum class Listeners { Touch, Tap, Any };
    /// The objects under a point that listen for `which`, front to back.
    QVector<DisplayObject *> objectsAt(QPointF p, Listeners which = Listeners::Touch) const;

    /// The top-level window and the widget that native overlays are children of.
    QWidget *window() const;
    QWidget *overlayHost() const;
    /// Maps a rectangle in content units to pixels of the overlay host.
    QRectF contentToHost(const QRectF &r) const;
    QPointF hostToContent(QPointF p) const;
    /// Renders the window (scene and overlays) as it is shown now.
    QImage grab() const;

    /// Called by display objects that go away, so the dispatcher drops them.
    void forget(DisplayObject *o);

signals:
    /// The window was resized; metrics() changed.
    void resized();

private:
    class View;
    friend class View;
    void dispatch(TouchPhase phase, QPointF p);
    void layoutView();

    Clock &m_clock;
    StageOptions m_options;
    Color m_background{1, 1, 1, 1};
    double m_lockedAspect = 0;  // height / width in pixels; 0 while the content stretches
    std::unique_ptr<QWidget> m_window;
    QGraphicsScene *m_scene = nullptr;
    View *m_view = nullptr;
    Group *m_root = nullptr;
    QPointer<Group> m_overlayLayer;
    QPointer<DisplayObject> m_focus;
    QPointer<DisplayObject> m_touchOwner;  // the object that claimed the current touch
    bool m_touching = false;
    QPointF m_start;
    double m_startTime = 0;
    double m_lastTapTime = -1e9;
    QPointF m_lastTapPoint;
    int m_tapCount = 0;
};

}  // namespace platform
