#include "platform/stage.h"

#include "platform/clock.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QWidget>

#include <cmath>

namespace platform {

namespace {
constexpr double kTapSlop = 10;      // content units a tap may drift
constexpr double kDoubleTapMs = 300;
}  // namespace

QString platformName(Profile p)
{
    switch (p) {
    case Profile::Android:
        return QStringLiteral("Android");
    case Profile::Ios:
        return QStringLiteral("iOS");
    case Profile::Win:
        return QStringLiteral("Win");
    }
    return {};
}

std::optional<Profile> parseProfile(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("android"))
        return Profile::Android;
    if (n == QLatin1String("ios"))
        return Profile::Ios;
    if (n == QLatin1String("win"))
        return Profile::Win;
    return std::nullopt;
}

Profile hostProfile()
{
#ifdef Q_OS_WIN
    return Profile::Win;
#else
    return Profile::Android;
#endif
}

QRect letterbox(QSize area, double aspect)
{
    if (area.isEmpty() || aspect <= 0)
        return QRect(QPoint(0, 0), area);
    int w = area.width();
    int h = int(std::lround(w * aspect));
    if (h > area.height()) {
        h = area.height();
        w = std::min(area.width(), int(std::lround(h / aspect)));
    }
    return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

QSize largestWindow(QSize available, QSize frame, double aspect)
{
    const QSize inside(std::max(0, available.width() - frame.width()),
                       std::max(0, available.height() - frame.height()));
    const QSize fit = letterbox(inside, aspect).size();
    const QSize least(160, int(std::lround(160 * aspect)));
    return fit.width() < least.width() ? least : fit;
}

/// The graphics view: stretches the scene to its size and turns mouse input into touches.
class Stage::View : public QGraphicsView {
public:
    View(Stage *stage, QGraphicsScene *scene, QWidget *parent)
        : QGraphicsView(scene, parent), m_stage(stage)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                       QPainter::SmoothPixmapTransform);
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        setInteractive(false);
        // A touch on the content never takes the keyboard from a text field, as on a phone.
        setFocusPolicy(Qt::NoFocus);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setSceneRect(0, 0, 320, 480);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_stage->touchBegan(mapToScene(e->position().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_stage->isTouching())
            m_stage->touchMoved(mapToScene(e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && m_stage->isTouching())
            m_stage->touchEnded(mapToScene(e->position().toPoint()));
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QGraphicsView::resizeEvent(e);
        m_stage->layoutView();
    }

private:
    Stage *m_stage;
};

/// The top-level window: the view fills it, or its letterboxed part once the shape is locked
/// (the rest shows the window's background); overlays sit above the view.
class StageWindow : public QWidget {
public:
    explicit StageWindow(std::function<void()> onResize) : m_onResize(std::move(onResize))
    {
        setAutoFillBackground(true);
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_onResize(); }

private:
    std::function<void()> m_onResize;
};

Stage::Stage(Clock &clock, StageOptions options, QObject *parent)
    : QObject(parent), m_clock(clock), m_options(std::move(options))
{
    m_window = std::make_unique<StageWindow>([this] { layoutView(); });
    m_window->setWindowTitle(m_options.title);
    m_window->resize(m_options.windowSize);
    m_scene = new QGraphicsScene(0, 0, 320, 480, this);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_view = new View(this, m_scene, m_window.get());
    m_root = Group::createRoot(this);
    m_scene->addItem(m_root->graphicsItem());
    setBackgroundColor(m_background);
    layoutView();
    if (m_options.showWindow)
        m_window->show();
}

Stage::~Stage()
{
    delete m_root;
    m_root = nullptr;
    m_window.reset();
    dropTextLayouts();
}

Metrics Stage::metrics() const
{
    Metrics m;
    const QSize s = m_view ? m_view->viewport()->size() : m_options.windowSize;
    const double sx = s.width() / 320.0, sy = s.height() / 480.0;
    // The ratio of the content scales (content units per pixel), vertical to horizontal: below
    // 1 on a tall screen, where each vertical unit is drawn taller than a horizontal one, so
    // that a vertical size times this factor keeps its shape.
    m.aspectFactor = sy > 0 ? sx / sy : 1;
    m.safeAreaTop = m_options.insets.safeAreaTop;
    m.safeAreaHeight = 480 - m_options.insets.safeAreaTop - m_options.insets.safeAreaBottom;
    m.statusBarHeight = m_options.insets.statusBarHeight;
    return m;
}

Group *Stage::overlayLayer()
{
    // Made lazily, so that a stage without prompts has only what its users put into the root.
    if (!m_overlayLayer || m_overlayLayer->isRemoved()) {
        m_overlayLayer = new Group(m_root);
        m_overlayLayer->setObjectName(QStringLiteral("overlayLayer"));
    }
    m_overlayLayer->toFront();
    return m_overlayLayer;
}

void Stage::raiseOverlayLayer()
{
    if (m_overlayLayer && !m_overlayLayer->isRemoved())
        m_overlayLayer->toFront();
}

void Stage::setBackgroundColor(Color c)
{
    m_background = c;
    const QColor colour = QColor::fromRgbF(float(c.r), float(c.g), float(c.b), 1);
    m_scene->setBackgroundBrush(colour);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, colour);
    m_window->setPalette(palette);
}

void Stage::lockAspect()
{
    const QRect r = contentRect();
    if (r.width() > 0 && r.height() > 0)
        m_lockedAspect = double(r.height()) / r.width();
}

QRect Stage::contentRect() const
{
    const QSize area = m_window->size();
    return m_lockedAspect > 0 ? letterbox(area, m_lockedAspect) : QRect(QPoint(0, 0), area);
}

void Stage::layoutView()
{
    if (!m_view)
        return;
    m_view->setGeometry(contentRect());
    const QSize s = m_view->viewport()->size();
    QTransform t;
    t.scale(s.width() / 320.0, s.height() / 480.0);
    m_view->setTransform(t);
    emit resized();
}

void Stage::setFocus(DisplayObject *o)
{
    m_focus = o;
}

QVector<DisplayObject *> Stage::objectsAt(QPointF p, Listeners which) const
{
    QVector<DisplayObject *> out;
    std::function<bool(DisplayObject *)> collect = [&](DisplayObject *o) -> bool {
        if (o->isRemoved())
            return false;
        if ((!o->isVisible() || o->alpha() <= 0) && !o->isHitTestable())
            return false;
        bool hit = false;
        if (auto *g = qobject_cast<Group *>(o)) {
            if (o != m_root && o->graphicsItem()->flags() & QGraphicsItem::ItemClipsChildrenToShape &&
                !o->graphicsItem()->shape().contains(o->stageToLocal(p)))
                return false;
            const QVector<DisplayObject *> kids = g->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                hit = collect(*it) || hit;
        } else {
            hit = o->hitTest(p);
        }
        const bool listens = which == Listeners::Touch ? o->hasTouchListener()
                             : which == Listeners::Tap ? o->hasTapListener()
                                                       : o->hasTouchListener() || o->hasTapListener();
        if (hit && listens)
            out.push_back(o);
        return hit;
    };
    collect(m_root);
    return out;
}

void Stage::touchBegan(QPointF p)
{
    m_touching = true;
    m_focus = nullptr;
    m_touchOwner = nullptr;
    m_start = p;
    m_startTime = m_clock.now();
    dispatch(TouchPhase::Began, p);
}

void Stage::touchMoved(QPointF p)
{
    if (!m_touching)
        return;
    dispatch(TouchPhase::Moved, p);
}

void Stage::touchEnded(QPointF p)
{
    if (!m_touching)
        return;
    m_touching = false;
    // Taps go to what lay under the finger when it lifted, in front of the object that claimed
    // the touch: an alert's button that closes the alert on release does not also tap what the
    // alert covered.
    const QVector<DisplayObject *> under = objectsAt(p, Listeners::Any);
    QVector<QPointer<DisplayObject>> guarded(under.begin(), under.end());
    const DisplayObject *owner = m_focus ? m_focus.data() : m_touchOwner.data();
    dispatch(TouchPhase::Ended, p);
    m_focus = nullptr;
    m_touchOwner = nullptr;
    if (std::hypot(p.x() - m_start.x(), p.y() - m_start.y()) > kTapSlop)
        return;
    const double now = m_clock.now();
    const bool again = now - m_lastTapTime <= kDoubleTapMs &&
                       std::hypot(p.x() - m_lastTapPoint.x(), p.y() - m_lastTapPoint.y()) <= kTapSlop;
    m_tapCount = again ? m_tapCount + 1 : 1;
    m_lastTapTime = now;
    m_lastTapPoint = p;
    for (int i = 0; i < under.size(); ++i) {
        DisplayObject *o = guarded[i];
        if (o && !o->isRemoved() && o->hasTapListener()) {
            TapEvent e{p.x(), p.y(), m_tapCount, o};
            if (o->dispatchTap(e))
                break;
        }
        if (under[i] == owner)  // identity only: the owner may be gone by now
            break;
    }
}

void Stage::dispatch(TouchPhase phase, QPointF p)
{
    TouchEvent e;
    e.phase = phase;
    e.x = p.x();
    e.y = p.y();
    e.xStart = m_start.x();
    e.yStart = m_start.y();
    e.time = m_clock.now();
    if (m_focus) {
        e.target = m_focus;
        m_focus->dispatchTouch(e);
        return;
    }
    const QVector<DisplayObject *> targets = objectsAt(p);
    QVector<QPointer<DisplayObject>> guarded(targets.begin(), targets.end());
    for (const auto &o : guarded) {
        if (!o || o->isRemoved())
            continue;
        e.target = o;
        if (o->dispatchTouch(e)) {
            if (phase == TouchPhase::Began)
                m_touchOwner = o;
            break;
        }
        if (m_focus)  // a listener took the focus without claiming the event
            break;
    }
}

QWidget *Stage::window() const
{
    return m_window.get();
}

QWidget *Stage::overlayHost() const
{
    return m_window.get();
}

QRectF Stage::contentToHost(const QRectF &r) const
{
    const QSize s = m_view->viewport()->size();
    const QPoint o = m_view->pos();
    const double sx = s.width() / 320.0, sy = s.height() / 480.0;
    return QRectF(o.x() + r.x() * sx, o.y() + r.y() * sy, r.width() * sx, r.height() * sy);
}

QPointF Stage::hostToContent(QPointF p) const
{
    const QSize s = m_view->viewport()->size();
    const QPoint o = m_view->pos();
    return QPointF((p.x() - o.x()) * 320.0 / s.width(), (p.y() - o.y()) * 480.0 / s.height());
}

QImage Stage::grab() const
{
    return m_window->grab().toImage();
}

void Stage::forget(DisplayObject *o)
{
    if (m_focus == o)
        m_focus = nullptr;
}

}  // namespace platform
