#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <QSizeF>

class QGraphicsItem;

namespace platform {

class Stage;
class Group;

/// A colour as fractions 0..1, the way the screens give their colours.
struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    static Color rgb255(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    static Color grey(double v, double a = 1) { return {v, v, v, a}; }
    bool operator==(const Color &) const = default;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

/// One step of a touch, in content units (the 320 x 480 logical screen).
struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;           ///< where the finger is now
    double xStart = 0, yStart = 0; ///< where the touch began
    double time = 0;               ///< frame clock, ms
    class DisplayObject *target = nullptr;
};

/// A tap: a touch that ended close to where it began, soon after it began.
struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;
    class DisplayObject *target = nullptr;
};

/// Base of everything drawn on the stage.
///
/// Ownership: every display object has a parent group, which owns it (as its QObject parent);
/// destroying a group destroys its whole subtree. `removeSelf()` takes the object off the stage
/// at once and frees it when control returns to the event loop, so a listener may remove the
/// object it is running for.
///
/// Geometry follows the screens' conventions: (x, y) is the position of the anchor point in
/// the parent's coordinates; the anchor is given as fractions of the object's own width and
/// height (0.5, 0.5 by default: the centre). Groups have no anchor: their origin is (0, 0).
class DisplayObject : public QObject {
    Q_OBJECT
public:
    ~DisplayObject() override;

    double x() const { return m_x; }
    double y() const { return m_y; }
    void setX(double x);
    void setY(double y);
    void setPosition(double x, double y);
    double anchorX() const { return m_anchorX; }
    double anchorY() const { return m_anchorY; }
    void setAnchor(double ax, double ay);
    void setAnchorX(double ax) { setAnchor(ax, m_anchorY); }
    void setAnchorY(double ay) { setAnchor(m_anchorX, ay); }
    double xScale() const { return m_xScale; }
    double yScale() const { return m_yScale; }
    void setXScale(double s);
    void setYScale(double s);
    void setScale(double xs, double ys);
    double rotation() const { return m_rotation; }
    void setRotation(double degrees);
    double alpha() const { return m_alpha; }
    void setAlpha(double a);
    bool isVisible() const { return m_visible; }
    void setVisible(bool v);

    /// Unscaled size of the object's own content, in content units.
    virtual double width() const { return m_width; }
    virtual double height() const { return m_height; }
    /// The object's bounds on the stage, in content units (after every transform).
    QRectF contentBounds() const;
    /// Maps a point from stage coordinates into this object's local coordinates (origin at the
    /// top-left corner of its content) and back.
    QPointF stageToLocal(QPointF p) const;
    QPointF localToStage(QPointF p) const;

    Group *parentGroup() const;
    Stage *stage() const { return m_stage; }
    /// Moves the object to the front (last drawn) or back of its group.
    void toFront();
    void toBack();
    /// Takes the object off the stage now and deletes it (and its subtree) later.
    void removeSelf();
    bool isRemoved() const { return m_removed; }

    /// Touch listeners return true when they handled the event; otherwise the event goes on to
    /// the object below. Objects that are invisible or fully transparent are not hit unless
    /// `setHitTestable(true)`.
    void onTouch(std::function<bool(const TouchEvent &)> fn) { m_touch = std::move(fn); }
    void onTap(std::function<bool(const TapEvent &)> fn) { m_tap = std::move(fn); }
    bool hasTouchListener() const { return bool(m_touch); }
    bool hasTapListener() const { return bool(m_tap); }
    bool dispatchTouch(const TouchEvent &e) { return m_touch && m_touch(e); }
    bool dispatchTap(const TapEvent &e) { return m_tap && m_tap(e); }
    void setHitTestable(bool h) { m_hitTestable = h; }
    bool isHitTestable() const { return m_hitTestable; }
    /// Whether a touch at this stage point lands on the object (visible, not transparent, inside).
    bool hitTest(QPointF stagePoint) const;

    /// Text that identifies the object to tests (a label's text, a button's label).
    virtual QString text() const { return QString(); }

    QGraphicsItem *graphicsItem() const { return m_item; }

protected:
    /// Takes ownership of `item`. A null parent is allowed only for the stage's root group.
    DisplayObject(Group *parent, QGraphicsItem *item, Stage *stage = nullptr);
    void setContentSize(double w, double h);
    void updateTransform();
    /// Whether anchors apply (false for groups).
    virtual bool usesAnchor() const { return true; }

private:
    friend class Group;
    QGraphicsItem *m_item = nullptr;
    Stage *m_stage = nullptr;
    double m_x = 0, m_y = 0, m_anchorX = 0.5, m_anchorY = 0.5;
    double m_xScale = 1, m_yScale = 1, m_rotation = 0, m_alpha = 1;
    double m_width = 0, m_height = 0;
    bool m_visible = true, m_hitTestable = false, m_removed = false;
    std::function<bool(const TouchEvent &)> m_touch;
    std::function<bool(const TapEvent &)> m_tap;
};

/// A display group: an ordered list of children drawn back to front. Owns its children.
class Group : public DisplayObject {
    Q_OBJECT
public:
    explicit Group(Group *parent);
    ~Group() override;
    /// Moves `child` from wherever it is into this group, on top of its children.
    void insert(DisplayObject *child);
    /// Inserts `child` at position `index` (0 = back).
    void insert(int index, DisplayObject *child);
    int numChildren() const;
    DisplayObject *child(int index) const;
    QVector<DisplayObject *> children() const;
    /// Deletes every child now.
    void clear();
    /// Clip the children to the rectangle (0, 0, w, h) of this group.
    void setClip(double w, double h);
    double width() const override;
    double height() const override;

    /// The stage's root group (no parent group); used by the stage only.
    static Group *createRoot(Stage *stage);

protected:
    Group(Group *parent, QGraphicsItem *item, Stage *stage);
    bool usesAnchor() const override { return false; }

private:
    friend class Stage;
    friend class DisplayObject;
    void restack();
    QVector<DisplayObject *> m_order;  // drawing order, back to front
};

/// Shape with a fill and a stroke: the base of rectangles, rounded rectangles and lines.
class Shape : public DisplayObject {
    Q_OBJECT
public:
    void setFillColor(Color c);
    void setStrokeColor(Color c);
    void setStrokeWidth(double w);
    Color fillColor() const { return m_fill; }
    Color strokeColor() const { return m_stroke; }
    double strokeWidth() const { return m_strokeWidth; }

protected:
    Shape(Group *parent, QGraphicsItem *item);
    Color m_fill{1, 1, 1, 1};
    Color m_stroke{0, 0, 0, 0};
    double m_strokeWidth = 0;
};

/// A rectangle of w x h centred (by default) at (x, y).
class Rect : public Shape {
    Q_OBJECT
public:
    Rect(Group *parent, double x, double y, double w, double h);
    void setSize(double w, double h);
    void setWidth(double w) { setSize(w, height()); }
    void setHeight(double h) { setSize(width(), h); }
};

/// A rectangle with rounded corners of the given radius.
class RoundedRect : public Shape {
    Q_OBJECT
public:
    RoundedRect(Group *parent, double x, double y, double w, double h, double radius);
    void setSize(double w, double h);
    double radius() const { return m_radius; }
    void setRadius(double r);

private:
    friend class ShapeItem;
    double m_radius;
};

/// A polyline through the given points (in the parent's coordinates). Its position is its
/// first point; it has no anchor.
class Line : public Shape {
    Q_OBJECT
public:
    Line(Group *parent, double x1, double y1, double x2, double y2);
    void append(double x, double y);
    QVector<QPointF> points() const { return m_points; }

protected:
    bool usesAnchor() const override { return false; }

private:
    friend class ShapeItem;
    QVector<QPointF> m_points;  // relative to the first point
};

enum class TextAlign { Left, Center, Right };

/// Faces the screens name. `Sans` and `SansBold` are Noto Sans CJK TC, `SerifBold` is Noto
/// Serif CJK TC, `TimesItalic` an italic Latin serif.
enum class Font { Sans, SansBold, SerifBold, TimesItalic };

struct TextOptions {
    Font font = Font::Sans;
    double fontSize = 14;  ///< in content units
    double width = 0;      ///< wrapping width; 0: one line per line break, no wrapping
    TextAlign align = TextAlign::Left;
};

/// A text. Its width and height are the measured size of the set text in content units (with
/// a wrapping width: that width, and the height of the wrapped lines).
class Text : public DisplayObject {
    Q_OBJECT
public:
    Text(Group *parent, const QString &text, double x, double y, TextOptions options = {});
    QString text() const override { return m_text; }
    void setText(const QString &t);
    void setFontSize(double s);
    double fontSize() const { return m_options.fontSize; }
    void setFont(Font f);
    void setWrapWidth(double w);
    void setAlign(TextAlign a);
    void setColor(Color c);
    Color color() const { return m_color; }
    const TextOptions &options() const { return m_options; }

private:
    friend class ShapeItem;
    void relayout();
    QString m_text;
    TextOptions m_options;
    Color m_color{0, 0, 0, 1};
};

/// A picture from the resource directory (":/..." or a file path). Tint multiplies the
/// picture's colours; greyscale draws it in shades of grey. Mirror with a negative xScale.
class Image : public DisplayObject {
    Q_OBJECT
public:
    /// Loads `path` and shows it at w x h (0 x 0: its natural size). Returns null, and creates
    /// nothing, when the file is missing or not a picture, so callers can skip it.
    static Image *create(Group *parent, const QString &path, double x, double y, double w = 0,
                         double h = 0);
    /// Whether a picture exists at `path`; cheap, cached.
    static bool exists(const QString &path);
    /// Natural size of the picture at `path` in pixels; invalid when missing.
    static QSizeF naturalSize(const QString &path);

    QString path() const { return m_path; }
    void setSize(double w, double h);
    void setTint(Color c);
    void clearTint();
    void setGreyscale(bool g);
    bool isGreyscale() const { return m_greyscale; }

private:
    friend class ShapeItem;
    Image(Group *parent, const QString &path, double w, double h);
    QString m_path;
    std::optional<Color> m_tint;
    bool m_greyscale = false;
};

/// Memory of the decoded pictures kept, shown or not.
qsizetype decodedPictureBytes();
/// How much memory the decoded pictures that nothing shows may keep.
qsizetype idlePictureBudget();
/// Reads the system's font list and opens the faces of nearly every text (`Sans` and
/// `SansBold`): what the first text of a run otherwise waits for. The other faces open when
/// a text first needs them.
void openFonts();
/// Forgets the laid-out texts that texts share (the stage does, when it goes): they hold
/// fonts, which must not outlive the application.
void dropTextLayouts();
/// How many texts were laid out since the laid-out texts were last dropped; a layout that
/// texts share counts once.
qint64 textLayoutsMade();

}  // namespace platform
