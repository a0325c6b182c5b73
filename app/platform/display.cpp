/*
 * Keeps two parallel trees in step, the display objects and their QGraphicsItems, and paints
 * rectangles, lines, texts and pictures from them. Setters store plain numbers in the object, then
 * push them to its item as a position, a transform, an opacity or a repaint request; when Qt
 * paints, the item reads its owner back for colours, text and picture path. Stacking comes from a
 * group's ordered list, which is turned into z values after a change. Text layouts and decoded
 * pictures sit in process-wide caches that have no locks, so all of this has to run on one thread.
 */
#include "platform/display.h"

#include "platform/stage.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace platform {

namespace {

// Texts are laid out at this many pixels per content unit and drawn scaled down, so that
// fractional font sizes are exact and measurements do not depend on hinting at small sizes.
constexpr double kTextScale = 64.0;

// Clamps because QColor rejects fractions outside 0..1 and would yield an invalid colour; a red of
// 1.2 simply draws as 1.0.
QColor toQColor(Color c)
{
    return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                            float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}

QFont qtFont(Font f, double size)
{
    QFont font;
    switch (f) {
    case Font::Sans:
        font.setFamily(QStringLiteral("Noto Sans CJK TC"));
        break;
    case Font::SansBold:
        font.setFamily(QStringLiteral("Noto Sans CJK TC"));
        font.setBold(true);
        break;
    case Font::SerifBold:
        font.setFamily(QStringLiteral("Noto Serif CJK TC"));
        font.setBold(true);
        break;
    case Font::TimesItalic:
        font.setFamily(QStringLiteral("Nimbus Roman"));
        font.setItalic(true);
        break;
    }
    // Sizes resolve to 1/64 of a content unit: 12.3 * 64 = 787.2 becomes 787 pixels. The floor of
    // 1 is there because Qt refuses a pixel size of 0 or less.
    font.setPixelSize(std::max(1, int(std::lround(size * kTextScale))));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The laid-out lines of a text, at kTextScale.
struct TextLayoutResult {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    double width = 0, height = 0;  // content units
};

// Each line break starts a paragraph with its own QTextLayout, while y runs on through all of
// them, so every line already stores its height within the whole text. Positions inside the
// layouts stay in scaled units; just the total width and height are converted back to content
// units.
TextLayoutResult layoutText(const QString &text, const TextOptions &o)
{
    TextLayoutResult r;
    const QFont font = qtFont(o.font, o.fontSize);
    const QFontMetricsF fm(font);
    const double wrap = o.width > 0 ? o.width * kTextScale : -1;
    double y = 0, maxW = 0;
    const QStringList paras = text.split(QLatin1Char('\n'));
    for (const QString &para : paras) {
        auto layout = std::make_unique<QTextLayout>(para, font);
        QTextOption opt;
        opt.setWrapMode(wrap > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        opt.setAlignment(o.align == TextAlign::Center  ? Qt::AlignHCenter
                         : o.align == TextAlign::Right ? Qt::AlignRight
                                                       : Qt::AlignLeft);
        layout->setTextOption(opt);
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            // A wrapped line gets a fixed width, inside which Qt aligns it. A column count larger
            // than the paragraph takes the whole paragraph in one line without a fixed width, so
            // paint() has to align such lines itself.
            if (wrap > 0)
                line.setLineWidth(wrap);
            else
                line.setNumColumns(para.size() + 1);
            line.setPosition(QPointF(0, y));
            // The step is the main font's spacing, not the line's own height, so lines with glyphs
            // from a fallback font keep the same distance.
            y += fm.lineSpacing();
            maxW = std::max(maxW, line.naturalTextWidth());
        }
        layout->endLayout();
        // A paragraph that received no line still takes up one line's height, keeping the text
        // below it in place.
        if (layout->lineCount() == 0)
            y += fm.lineSpacing();
        r.paragraphs.push_back(std::move(layout));
    }
    // With wrapping the width is the one asked for, even if the text is shorter: a short word
    // wrapped at 100 still measures 100.
    r.width = (wrap > 0 ? wrap : maxW) / kTextScale;
    r.height = y / kTextScale;
    return r;
}

// Laid-out texts by all that decides their layout, shared by every text that shows them. The
// screens draw the same texts again on every visit (and the fitting rules try the same sizes
// again), and laying out is the dearest part of building a screen: shaping decodes each
// glyph's outline anew for every layout. First in, first out beyond its capacity.
class LayoutCache {
public:
    // A hit does not move the entry back in the queue, so even a text in constant use is laid out
    // again once enough new ones have pushed it out. Dropping an entry never pulls a layout from
    // under an item, since items hold their own shared pointer.
    std::shared_ptr<const TextLayoutResult> get(const QString &text, const TextOptions &o)
    {
        const Key key{text, int(o.font), o.fontSize, o.width, int(o.align)};
        if (auto it = m_layouts.constFind(key); it != m_layouts.constEnd())
            return *it;
        auto layout = std::make_shared<const TextLayoutResult>(layoutText(text, o));
        ++m_made;
        // A key is appended only after a miss, so m_order and m_layouts hold the same keys, each
        // once. The 129th distinct text removes the first one.
        if (m_order.size() >= kCapacity)
            m_layouts.remove(m_order.takeFirst());
        m_layouts.insert(key, layout);
        m_order.append(key);
        return layout;
    }
    qint64 made() const { return m_made; }

private:
    // Every field that layoutText reads must be here, or two different texts would share a layout.
    // Colour is absent on purpose of that rule: it is set at paint time. Sizes compare exactly, so
    // 14 and 14.01 are separate entries.
    struct Key {
        QString text;
        int font = 0;
        double size = 0, width = 0;
        int align = 0;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.text, k.font, k.size, k.width, k.align);
        }
    };
    static constexpr qsizetype kCapacity = 128;
    QHash<Key, std::shared_ptr<const TextLayoutResult>> m_layouts;
    QList<Key> m_order;
    qint64 m_made = 0;
};

// Made with the first text and dropped with the last stage, while the fonts it holds still
// have their application.
std::unique_ptr<LayoutCache> &layoutCache()
{
    static std::unique_ptr<LayoutCache> cache;
    return cache;
}

std::shared_ptr<const TextLayoutResult> cachedLayout(const QString &text, const TextOptions &o)
{
    std::unique_ptr<LayoutCache> &cache = layoutCache();
    if (!cache)
        cache = std::make_unique<LayoutCache>();
    return cache->get(text, o);
}

// Decoded pictures by path. A picture that nothing shows any more is kept for the next screen
// that shows it, but those pictures together stay within kIdleBytes, the least recently
// asked for going first: a run's road passes many screens, and most of their pictures are
// not wanted again soon.
struct PictureCache {
    QHash<QString, QImage> images;
    QHash<QString, quint64> lastAsked;
    quint64 asks = 0;
    QHash<QString, bool> missing;
    static constexpr qsizetype kIdleBytes = 6 * 1024 * 1024;

    // Adds up the pictures that only the cache holds and drops them in order of their last request
    // until the rest fits. With idle pictures of 2, 3 and 3 MiB, oldest first, the total of 8
    // loses the 2 and stops at 6.
    void forgetIdleBeyondBudget()
    {
        qsizetype idle = 0;
        std::vector<std::pair<quint64, QString>> idleByAge;
        for (auto it = images.cbegin(); it != images.cend(); ++it) {
            // QImage shares its data by reference count, so a detached image is one with no copy
            // outside this hash. Keeping a stray copy anywhere therefore exempts a picture from
            // the budget.
            if (!it->isDetached())
                continue; // shown, or held by a caller
            idle += it->sizeInBytes();
            idleByAge.emplace_back(lastAsked.value(it.key()), it.key());
        }
        std::sort(idleByAge.begin(), idleByAge.end());
        for (const auto &[asked, path] : idleByAge) {
            if (idle <= kIdleBytes)
                break;
            idle -= images.value(path).sizeInBytes();
            images.remove(path);
            lastAsked.remove(path);
        }
    }
};

PictureCache &pictureCache()
{
    static PictureCache cache;
    return cache;
}

// Returns a shared copy of the decoded picture, or a null image when it cannot be read. Both
// outcomes are remembered, and a failed path stays failed for the rest of the run without the file
// being opened again.
QImage loadPicture(const QString &path)
{
    PictureCache &c = pictureCache();
    if (auto it = c.images.constFind(path); it != c.images.constEnd()) {
        c.lastAsked[path] = ++c.asks;
        return *it;
    }
    if (c.missing.contains(path))
        return {};
    QImageReader reader(path);
    QImage img = reader.read();
    if (img.isNull()) {
        c.missing.insert(path, true);
        return {};
    }
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Trimming happens only when a new picture is decoded. Pictures that fall idle in between
    // stay, even beyond the budget, until the next decode.
    c.forgetIdleBeyondBudget();
    c.images.insert(path, img);
    c.lastAsked[path] = ++c.asks;
    return img;
}

// The picture at `path` with its tint multiplied in, then made grey; null when missing. Recent
// variants are kept within a small budget of memory: screens draw one picture in one look
// again and again (a header band in the theme colour on every visit, an icon on every row),
// while a large picture tinted once is not worth keeping beside its source.
QImage lookedPicture(const QString &path, const std::optional<Color> &tint, bool greyscale)
{
    if (!tint && !greyscale)
        return loadPicture(path);
    struct Look {
        QString path;
        std::optional<Color> tint;
        bool greyscale = false;
        bool operator==(const Look &) const = default;
    };
    struct Variant {
        Look look;
        QImage image;
    };
    // Oldest first; `kept` must equal the summed bytes of the images in the queue, so both change
    // together. A hit leaves the order alone.
    static std::deque<Variant> variants;
    static qsizetype kept = 0;
    constexpr qsizetype kBudget = 1024 * 1024;
    const Look look{path, tint, greyscale};
    for (const Variant &v : variants) {
        if (v.look == look)
            return v.image;
    }
    QImage src = loadPicture(path);
    if (src.isNull())
        return src;
    // Tint first, then greyscale: a greyscale picture is grey whatever its tint.
    if (tint) {
        // The tint has to multiply straight colour values. In premultiplied form the colours
        // already contain alpha, and scaling alpha separately could leave a colour channel larger
        // than its alpha.
        QImage t = src.convertToFormat(QImage::Format_ARGB32);
        const Color c = *tint;
        const int width = t.width();
        for (int y = 0; y < t.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(t.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb p = row[x];
                // Products are cut, not rounded: a red of 255 with a tint of 0.3 gives 76. The
                // fractions must lie within 0..1 for the result to fit a byte, as nothing clamps
                // them here.
                row[x] = qRgba(int(qRed(p) * c.r), int(qGreen(p) * c.g), int(qBlue(p) * c.b),
                               int(qAlpha(p) * c.a));
            }
        }
        src = t.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (greyscale) {
        QImage g = src.convertToFormat(QImage::Format_ARGB32);
        const int width = g.width();
        for (int y = 0; y < g.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(g.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // qGray weighs the channels 11:16:5 out of 32, so pure red (255, 0, 0) becomes 87
                // while white stays 255.
                const int v = qGray(row[x]);
                row[x] = qRgba(v, v, v, qAlpha(row[x]));
            }
        }
        src = g.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The limit is 786432 bytes, or 196608 pixels at four bytes each: a 512 x 384 variant is still
    // kept, a larger one is handed back uncached. It also guarantees that the loop below ends
    // before the queue is empty, since whatever passes here fits the budget alone.
    if (src.sizeInBytes() > kBudget * 3 / 4)
        return src;
    while (kept + src.sizeInBytes() > kBudget) {
        kept -= variants.front().image.sizeInBytes();
        variants.pop_front();
    }
    variants.push_back({look, src});
    kept += src.sizeInBytes();
    return src;
}

}  // namespace

// Items still alive keep the layouts they hold through their shared pointers. The next text makes
// a fresh cache, whose count starts again from 0.
void dropTextLayouts()
{
    layoutCache().reset();
}

// Counts the untinted originals only; tinted and grey variants are held elsewhere and are not
// included.
qsizetype decodedPictureBytes()
{
    qsizetype bytes = 0;
    for (const QImage &image : std::as_const(pictureCache().images))
        bytes += image.sizeInBytes();
    return bytes;
}

qsizetype idlePictureBudget()
{
    return PictureCache::kIdleBytes;
}

// Measuring one Chinese and one Latin character makes Qt find and load the face; the measured
// width itself is thrown away.
void openFonts()
{
    for (const Font f : {Font::Sans, Font::SansBold})
        QFontMetricsF(qtFont(f, 12)).horizontalAdvance(QStringLiteral("題A"));
}

qint64 textLayoutsMade()
{
    const std::unique_ptr<LayoutCache> &cache = layoutCache();
    return cache ? cache->made() : 0;
}

/// The single QGraphicsItem type behind every display object. It draws according to its
/// owner's kind; groups draw nothing.
class ShapeItem : public QGraphicsItem {
public:
    enum Kind { GroupKind, RectKind, RoundedKind, LineKind, TextKind, ImageKind };
    explicit ShapeItem(Kind k) : m_kind(k)
    {
        // Spares Qt the paint call for groups, which exist to carry transform, opacity and clip
        // for their children.
        if (k == GroupKind)
            setFlag(ItemHasNoContents);
    }
    // Set by the DisplayObject constructor and cleared by its destructor, so the item can tell
    // that it has nothing left to read.
    void setOwner(DisplayObject *o) { m_owner = o; }
    Kind kind() const { return m_kind; }

    QRectF boundingRect() const override
    {
        if (m_clip)
            return *m_clip;
        if (m_kind == GroupKind || !m_owner)
            return {};
        if (m_kind == LineKind) {
            auto *l = static_cast<Line *>(m_owner);
            QRectF r(QPointF(0, 0), QSizeF(0, 0));
            for (const QPointF &p : l->m_points)
                r = r.united(QRectF(p, QSizeF(0, 0)));
            const double s = l->strokeWidth() / 2 + 1;
            return r.adjusted(-s, -s, s, s);
        }
        // A stroke is centred on the edge, so half of it lies outside: a 100 x 40 rectangle with a
        // stroke of 4 covers -2..102 by -2..42. Texts and pictures are not Shapes and get no
        // margin.
        double s = 0;
        if (auto *sh = qobject_cast<Shape *>(m_owner))
            s = sh->strokeWidth() / 2;
        return QRectF(0, 0, m_owner->width(), m_owner->height()).adjusted(-s, -s, s, s);
    }

    // Qt clips children to this path once ItemClipsChildrenToShape is set, so it has to be the
    // clip rectangle whenever there is one.
    QPainterPath shape() const override
    {
        QPainterPath p;
        if (m_clip)
            p.addRect(*m_clip);
        else
            p.addRect(boundingRect());
        return p;
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

    void setClip(std::optional<QRectF> clip)
    {
        // Must come before m_clip changes, because the scene still needs the old bounding
        // rectangle to find and repaint the area being left.
        prepareGeometryChange();
        m_clip = clip;
        setFlag(ItemClipsChildrenToShape, clip.has_value());
        setFlag(ItemHasNoContents, m_kind == GroupKind);
    }
    bool hasClip() const { return m_clip.has_value(); }
    QRectF clip() const { return m_clip.value_or(QRectF()); }
    // Also discards the item's cached layout and picture, which is why tint and greyscale changes
    // go through here although they leave the size alone. Whoever sets m_textLayout must do so
    // after this call.
    void geometryChanged()
    {
        prepareGeometryChange();
        m_textLayout.reset();
        m_tinted = QImage();
        update();
    }

    std::shared_ptr<const TextLayoutResult> m_textLayout;
    // Filled at the first paint. For a plain picture it shares data with the picture cache, and
    // that reference is what marks the picture as shown.
    QImage m_tinted;

private:
    Kind m_kind;
    DisplayObject *m_owner = nullptr;
    std::optional<QRectF> m_clip;
};

void ShapeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_owner)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    switch (m_kind) {
    case GroupKind:
        return;
    case RectKind:
    case RoundedKind: {
        auto *s = static_cast<Shape *>(m_owner);
        const QRectF r(0, 0, m_owner->width(), m_owner->height());
        painter->setBrush(toQColor(s->fillColor()));
        // Without a visible stroke the pen must be switched off explicitly: Qt draws a pen of
        // width 0 as a one-pixel outline.
        if (s->strokeWidth() > 0 && s->strokeColor().a > 0)
            painter->setPen(QPen(toQColor(s->strokeColor()), s->strokeWidth()));
        else
            painter->setPen(Qt::NoPen);
        if (m_kind == RectKind) {
            painter->drawRect(r);
        } else {
            // Half the shorter side is the most a corner can take: a radius of 30 on a 100 x 20
            // box is drawn as 10.
            const double rad = std::min(static_cast<RoundedRect *>(m_owner)->m_radius,
                                        std::min(r.width(), r.height()) / 2);
            painter->drawRoundedRect(r, rad, rad);
        }
        return;
    }
    case LineKind: {
        auto *l = static_cast<Line *>(m_owner);
        QPen pen(toQColor(l->strokeColor()), std::max(0.0, l->strokeWidth()));
        // QPen's default square cap would lengthen the line by half its width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        QPainterPath path(QPointF(0, 0));
        for (const QPointF &p : l->m_points)
            path.lineTo(p);
        painter->drawPath(path);
        return;
    }
    case TextKind: {
        auto *t = static_cast<Text *>(m_owner);
        if (!m_textLayout)
            m_textLayout = cachedLayout(t->m_text, t->m_options);
        painter->save();
        // Undoes kTextScale, so 896-pixel glyphs come out as font size 14. From here until
        // restore() all coordinates are in scaled units.
        painter->scale(1 / kTextScale, 1 / kTextScale);
        painter->setPen(toQColor(t->m_color));
        const double w = t->width() * kTextScale;
        for (const auto &layout : m_textLayout->paragraphs) {
            for (int i = 0; i < layout->lineCount(); ++i) {
                QTextLine line = layout->lineAt(i);
                double dx = 0;
                // Wrapped lines were aligned by the layout already, and shifting them here would
                // align them twice. For an unwrapped line of 3840 in a text 6400 wide, free is
                // 2560, so centring moves it by 1280, which is 20 content units.
                if (t->m_options.width <= 0) {
                    // Unwrapped multi-line texts align their lines within the widest one.
                    const double free = w - line.naturalTextWidth();
                    if (t->m_options.align == TextAlign::Center)
                        dx = free / 2;
                    else if (t->m_options.align == TextAlign::Right)
                        dx = free;
                }
                // The line adds the y stored during layout, so only the sideways shift is passed.
                line.draw(painter, QPointF(dx, 0));
            }
        }
        painter->restore();
        return;
    }
    case ImageKind: {
        auto *img = static_cast<Image *>(m_owner);
        if (m_tinted.isNull())
            m_tinted = lookedPicture(img->m_path, img->m_tint, img->m_greyscale);
        if (m_tinted.isNull())
            return;
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(0, 0, img->width(), img->height()), m_tinted);
        return;
    }
    }
}

namespace {
// The cast is unchecked and holds because the constructors here all pass a ShapeItem; a new kind
// of display object must do the same.
ShapeItem *itemOf(const DisplayObject *o)
{
    return static_cast<ShapeItem *>(o->graphicsItem());
}
}  // namespace

// ---------------------------------------------------------------------------------------------

DisplayObject::DisplayObject(Group *parent, QGraphicsItem *item, Stage *stage)
    : QObject(parent), m_item(item), m_stage(parent ? parent->stage() : stage)
{
    // A new object joins the end of its parent's order and so starts in front of its siblings. It
    // takes the stage from its parent; the stage argument counts only for a root.
    static_cast<ShapeItem *>(m_item)->setOwner(this);
    if (parent) {
        m_item->setParentItem(parent->graphicsItem());
        parent->m_order.push_back(this);
        parent->restack();
    }
}

DisplayObject::~DisplayObject()
{
    // When the parent group is deleting its children it has already taken this one off its list,
    // and the removal finds nothing.
    if (Group *g = parentGroup())
        g->m_order.removeAll(this);
    static_cast<ShapeItem *>(m_item)->setOwner(nullptr);
    if (m_stage)
        m_stage->forget(this);
    // Deleting a QGraphicsItem deletes its child items too, so a group's children must be gone by
    // now.
    delete m_item;
}

void DisplayObject::setX(double x)
{
    m_x = x;
    updateTransform();
}

void DisplayObject::setY(double y)
{
    m_y = y;
    updateTransform();
}

void DisplayObject::setPosition(double x, double y)
{
    m_x = x;
    m_y = y;
    updateTransform();
}

void DisplayObject::setAnchor(double ax, double ay)
{
    m_anchorX = ax;
    m_anchorY = ay;
    updateTransform();
}

void DisplayObject::setXScale(double s)
{
    m_xScale = s;
    updateTransform();
}

void DisplayObject::setYScale(double s)
{
    m_yScale = s;
    updateTransform();
}

void DisplayObject::setScale(double xs, double ys)
{
    m_xScale = xs;
    m_yScale = ys;
    updateTransform();
}

void DisplayObject::setRotation(double degrees)
{
    m_rotation = degrees;
    updateTransform();
}

void DisplayObject::setAlpha(double a)
{
    m_alpha = std::clamp(a, 0.0, 1.0);
    m_item->setOpacity(m_alpha);
}

void DisplayObject::setVisible(bool v)
{
    m_visible = v;
    // Once removed, an object cannot be shown again while it waits for deletion, though
    // isVisible() still reports the value set here.
    m_item->setVisible(v && !m_removed);
}

void DisplayObject::setContentSize(double w, double h)
{
    m_width = std::max(0.0, w);
    m_height = std::max(0.0, h);
    itemOf(this)->geometryChanged();
    // The anchor offset depends on the size: growing from 100 to 200 wide with anchor 0.5 changes
    // it from -50 to -100, which keeps the anchor point on (x, y).
    updateTransform();
}

// QTransform applies the last call to a point first, so the anchor shift comes before scaling,
// then rotation, then the position. For a 100 x 40 object at (160, 240) with scale 2 and centred
// anchor, the corner (0, 0) goes to (-50, -20), then (-100, -40), then (60, 200). Reordering the
// calls would turn or scale around the wrong point.
void DisplayObject::updateTransform()
{
    QTransform t;
    t.rotate(m_rotation);
    t.scale(m_xScale, m_yScale);
    if (usesAnchor())
        t.translate(-m_anchorX * width(), -m_anchorY * height());
    m_item->setPos(m_x, m_y);
    m_item->setTransform(t);
}

// A clipped group reports its whole clip rectangle, filled or not. Other groups unite the bounds
// of their visible children recursively, and an empty one gives a null rectangle. For a single
// object the result is the upright box around it: 100 x 40 turned by 90 degrees reports 40 x 100.
QRectF DisplayObject::contentBounds() const
{
    if (auto *g = qobject_cast<const Group *>(this)) {
        QRectF r;
        if (itemOf(g)->hasClip())
            return m_item->sceneTransform().mapRect(itemOf(g)->clip());
        for (DisplayObject *c : g->children()) {
            if (c->isVisible())
                r = r.isNull() ? c->contentBounds() : r.united(c->contentBounds());
        }
        return r;
    }
    return m_item->sceneTransform().mapRect(QRectF(0, 0, width(), height()));
}

QPointF DisplayObject::stageToLocal(QPointF p) const
{
    return m_item->sceneTransform().inverted().map(p);
}

QPointF DisplayObject::localToStage(QPointF p) const
{
    return m_item->sceneTransform().map(p);
}

Group *DisplayObject::parentGroup() const
{
    return qobject_cast<Group *>(parent());
}

void DisplayObject::toFront()
{
    if (Group *g = parentGroup())
        g->insert(this);
}

void DisplayObject::toBack()
{
    if (Group *g = parentGroup())
        g->insert(0, this);
}

void DisplayObject::removeSelf()
{
    if (m_removed)
        return;
    // The object stays in its parent's m_order until it is deleted; this flag is what makes
    // children() and hitTest() pass over it and turns a second call into a no-op.
    m_removed = true;
    m_item->setVisible(false);
    m_touch = nullptr;
    m_tap = nullptr;
    if (m_stage)
        m_stage->forget(this);
    deleteLater();
}

// A group is hit when one of its children is, tried front to back, except that a clipped group is
// hit anywhere inside its clip. Visibility and alpha are checked for the children of a group, not
// for the object the call starts with.
bool DisplayObject::hitTest(QPointF stagePoint) const
{
    if (m_removed)
        return false;
    if (auto *g = qobject_cast<const Group *>(this)) {
        if (itemOf(g)->hasClip())
            return itemOf(g)->clip().contains(stageToLocal(stagePoint));
        const QVector<DisplayObject *> kids = g->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            DisplayObject *c = *it;
            if ((c->isVisible() && c->alpha() > 0) || c->isHitTestable()) {
                if (c->hitTest(stagePoint))
                    return true;
            }
        }
        return false;
    }
    // Testing in local coordinates keeps the check exact for rotated and scaled objects. The full
    // rectangle counts, including the cut-off corners of a rounded one.
    const QPointF local = stageToLocal(stagePoint);
    return QRectF(0, 0, width(), height()).contains(local);
}

// ---------------------------------------------------------------------------------------------

Group::Group(Group *parent) : Group(parent, new ShapeItem(ShapeItem::GroupKind), nullptr) {}

Group::Group(Group *parent, QGraphicsItem *item, Stage *stage) : DisplayObject(parent, item, stage)
{
    setAnchor(0, 0);
}

// Having no parent, the root has no owner either, so the caller must delete it.
Group *Group::createRoot(Stage *stage)
{
    return new Group(nullptr, new ShapeItem(ShapeItem::GroupKind), stage);
}

Group::~Group()
{
    // Children first: their items are child items of ours and must go before ours does.
    while (!m_order.isEmpty())
        delete m_order.takeLast();
}

void Group::insert(DisplayObject *child)
{
    insert(numChildren(), child);
}

// Also serves to move a child within its own group. The index applies after the child has been
// taken out: inserting A at 2 in A, B, C leaves B, C and then gives B, C, A.
void Group::insert(int index, DisplayObject *child)
{
    if (!child || child == this)
        return;
    Group *old = child->parentGroup();
    if (old)
        old->m_order.removeAll(child);
    // Ownership follows the QObject parent and drawing follows the item parent, so both have to
    // change together.
    if (old != this) {
        // x and y stay the same numbers, now in the new parent's coordinates.
        child->setParent(this);
        child->m_item->setParentItem(m_item);
        if (old)
            old->restack();
    }
    // Moving a child to the front of its own group of 3 passes index 3 while the list is down to
    // 2, so it is clamped to 2, the end. Negative values go to the back.
    index = std::clamp(index, 0, int(m_order.size()));
    m_order.insert(index, child);
    restack();
}

int Group::numChildren() const
{
    return int(children().size());
}

DisplayObject *Group::child(int index) const
{
    const QVector<DisplayObject *> kids = children();
    return index >= 0 && index < kids.size() ? kids[index] : nullptr;
}

// Returns a fresh list without removed objects, so callers may add or remove children while
// walking it. numChildren() and child() build it on every call.
QVector<DisplayObject *> Group::children() const
{
    QVector<DisplayObject *> out;
    out.reserve(m_order.size());
    for (DisplayObject *d : m_order) {
        if (!d->isRemoved())
            out.push_back(d);
    }
    return out;
}

// Deletes at once, including children already waiting for deferred deletion, so it must not be
// called from a listener of one of those children.
void Group::clear()
{
    while (!m_order.isEmpty())
        delete m_order.takeLast();
}

// The rectangle also becomes the group's bounds, and therefore its width and height, and its hit
// area.
void Group::setClip(double w, double h)
{
    itemOf(this)->setClip(QRectF(0, 0, w, h));
}

// The bounds include the group's own scale, which is divided out: children spanning 100 at an
// xScale of 2 cover 200 on the stage and give 100 again, if nothing above scales or rotates. The
// small floor avoids dividing by a scale of 0.
double Group::width() const
{
    return contentBounds().width() / std::max(1e-9, std::abs(xScale()));
}

double Group::height() const
{
    return contentBounds().height() / std::max(1e-9, std::abs(yScale()));
}

// Numbers the siblings from 0 at the back. It has to follow every change of m_order, since Qt
// stacks by these values and does not see the list.
void Group::restack()
{
    int z = 0;
    for (DisplayObject *c : children())
        c->m_item->setZValue(z++);
}

// ---------------------------------------------------------------------------------------------

Shape::Shape(Group *parent, QGraphicsItem *item) : DisplayObject(parent, item) {}

void Shape::setFillColor(Color c)
{
    m_fill = c;
    graphicsItem()->update();
}

void Shape::setStrokeColor(Color c)
{
    m_stroke = c;
    graphicsItem()->update();
}

void Shape::setStrokeWidth(double w)
{
    m_strokeWidth = std::max(0.0, w);
    // Unlike the colours, the stroke width affects the bounding rectangle, so a repaint alone
    // would not be enough.
    itemOf(this)->geometryChanged();
}

Rect::Rect(Group *parent, double x, double y, double w, double h)
    : Shape(parent, new ShapeItem(ShapeItem::RectKind))
{
    setContentSize(w, h);
    setPosition(x, y);
}

void Rect::setSize(double w, double h)
{
    setContentSize(w, h);
}

RoundedRect::RoundedRect(Group *parent, double x, double y, double w, double h, double radius)
    : Shape(parent, new ShapeItem(ShapeItem::RoundedKind)), m_radius(radius)
{
    setContentSize(w, h);
    setPosition(x, y);
}

void RoundedRect::setSize(double w, double h)
{
    setContentSize(w, h);
}

// The radius is stored as given and limited only while painting, so a box that shrinks and grows
// again gets its full corners back.
void RoundedRect::setRadius(double r)
{
    m_radius = r;
    graphicsItem()->update();
}

Line::Line(Group *parent, double x1, double y1, double x2, double y2)
    : Shape(parent, new ShapeItem(ShapeItem::LineKind))
{
    // The Shape defaults are a width of 0 and a transparent stroke, so a line starts as opaque
    // black, one unit wide.
    m_strokeWidth = 1;
    m_stroke = {0, 0, 0, 1};
    // The first point is the local origin and is not stored: a line from (10, 20) to (40, 60) sits
    // at (10, 20) and keeps (30, 40).
    m_points.push_back(QPointF(x2 - x1, y2 - y1));
    setAnchor(0, 0);
    setPosition(x1, y1);
    itemOf(this)->geometryChanged();
}

// Converts from parent coordinates using the current position: with the line at (10, 20),
// appending (50, 60) stores (40, 40). Points added before a move travel with the line.
void Line::append(double x, double y)
{
    m_points.push_back(QPointF(x - this->x(), y - this->y()));
    itemOf(this)->geometryChanged();
}

// ---------------------------------------------------------------------------------------------

Text::Text(Group *parent, const QString &text, double x, double y, TextOptions options)
    : DisplayObject(parent, new ShapeItem(ShapeItem::TextKind)), m_text(text), m_options(options)
{
    relayout();
    setPosition(x, y);
}

void Text::relayout()
{
    auto layout = cachedLayout(m_text, m_options);
    setContentSize(layout->width, layout->height);
    // Has to follow setContentSize, which clears the item's layout through geometryChanged().
    itemOf(this)->m_textLayout = std::move(layout);
}

void Text::setText(const QString &t)
{
    if (t == m_text)
        return;
    m_text = t;
    relayout();
}

void Text::setFontSize(double s)
{
    m_options.fontSize = s;
    relayout();
}

void Text::setFont(Font f)
{
    m_options.font = f;
    relayout();
}

void Text::setWrapWidth(double w)
{
    m_options.width = w;
    relayout();
}

// Alignment is part of the layout for wrapped texts, so a repaint would not do. Returning to an
// earlier setting is cheap while its layout is still cached.
void Text::setAlign(TextAlign a)
{
    m_options.align = a;
    relayout();
}

// Texts of different colours can share one layout, because the pen is set when painting; no new
// layout is needed.
void Text::setColor(Color c)
{
    m_color = c;
    graphicsItem()->update();
}

// ---------------------------------------------------------------------------------------------

Image::Image(Group *parent, const QString &path, double w, double h)
    : DisplayObject(parent, new ShapeItem(ShapeItem::ImageKind)), m_path(path)
{
    setContentSize(w, h);
}

// Loading first means no object is made for an unreadable picture. If either size is 0 or less,
// both are replaced: 50 x 0 shows the natural size, one content unit per pixel.
Image *Image::create(Group *parent, const QString &path, double x, double y, double w, double h)
{
    const QImage img = loadPicture(path);
    if (img.isNull())
        return nullptr;
    if (w <= 0 || h <= 0) {
        w = img.width();
        h = img.height();
    }
    auto *image = new Image(parent, path, w, h);
    image->setPosition(x, y);
    return image;
}

// Asks only whether the format is readable and decodes nothing. A failure is remembered for
// loadPicture() as well, while a success is not, so the file is opened again on each call until
// the picture has been decoded.
bool Image::exists(const QString &path)
{
    PictureCache &c = pictureCache();
    if (c.images.contains(path))
        return true;
    if (c.missing.contains(path))
        return false;
    QImageReader reader(path);
    const bool ok = reader.canRead();
    if (!ok)
        c.missing.insert(path, true);
    return ok;
}

// Decodes the whole picture and leaves it in the cache, where it counts as recently asked for.
QSizeF Image::naturalSize(const QString &path)
{
    const QImage img = loadPicture(path);
    return img.isNull() ? QSizeF() : QSizeF(img.size());
}

void Image::setSize(double w, double h)
{
    setContentSize(w, h);
}

void Image::setTint(Color c)
{
    m_tint = c;
    // Drops the coloured copy held by the item; the next paint fetches or builds the variant for
    // the new tint.
    itemOf(this)->geometryChanged();
}

void Image::clearTint()
{
    m_tint.reset();
    itemOf(this)->geometryChanged();
}

void Image::setGreyscale(bool g)
{
    m_greyscale = g;
    itemOf(this)->geometryChanged();
}

}  // namespace platform
