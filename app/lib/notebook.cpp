#include "lib/notebook.h"

#include "lib/store.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

#include <QJsonValue>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcNotebook, "vastelo.notebook")

namespace vastelo::notebook {

using namespace platform;

namespace {

const QString kOutline = QStringLiteral(":/lib/notebook/note000.png");
const QString kOutlineWhite = QStringLiteral(":/lib/notebook/note000w.png");
const QString kBadge = QStringLiteral(":/lib/notebook/forbidden.png");

// The editor, in content units; vertical lengths are multiplied by aspectFactor.
constexpr double kPanelWidth = 300, kPanelOffset = 120; // top below the top inset
constexpr double kHeaderHeight = 36, kHeaderButtonWidth = 60;
constexpr double kBoxWidth = 296, kBoxHeight = 130, kBoxMargin = 2;
constexpr double kHideWidth = 100, kHideHeight = 30, kHideGap = 12, kHideRadius = 8;
constexpr double kSlide = 82, kSlideMs = 85, kFadeMs = 10;
constexpr double kHideLabelFaint = 0.5;
const Color kDarkHeader = Color::rgb255(37, 53, 78);
const Color kDimmer{0, 0, 0, 0.55};
// Dark mode shows the outline over a filled note in this grey.
const Color kDarkOutline = Color::grey(0.25);

Color themeColor(const Globals &g)
{
    return {g.rgb1, g.rgb2, g.rgb3, 1};
}

/// Remembers, on a note icon, the outline drawn over it, so that drawing the state again
/// replaces the outline instead of piling a new one on top. A child of the icon.
class OutlineLink : public QObject {
    Q_OBJECT
public:
    explicit OutlineLink(Image *icon) : QObject(icon) {}
    static OutlineLink &of(Image *icon)
    {
        auto *link = icon->findChild<OutlineLink *>(QString(), Qt::FindDirectChildrenOnly);
        return link ? *link : *new OutlineLink(icon);
    }
    QPointer<Image> outline;
};

/// The icon's centre and size in the strip's coordinates.
QRectF iconRectIn(Group *strip, Image *icon)
{
    const QRectF bounds = icon->contentBounds();
    const QPointF centre = strip->stageToLocal(bounds.center());
    QRectF r(QPointF(), bounds.size());
    r.moveCenter(centre);
    return r;
}

/// Shows the filled note and its outline as a note of `hasNote` would.
void drawNoteIcon(const Globals &g, Image *icon, Group *strip, bool hasNote)
{
    if (!icon || !strip || strip->isRemoved())
        return;
    icon->setVisible(hasNote);
    OutlineLink &link = OutlineLink::of(icon);
    if (link.outline)
        link.outline->removeSelf();
    const bool dark = g.darkMode();
    const QString picture = !dark && hasNote ? kOutlineWhite : kOutline;
    const QRectF at = iconRectIn(strip, icon);
    Image *outline =
        Image::create(strip, picture, at.center().x(), at.center().y(), at.width(), at.height());
    if (!outline)
        return;
    outline->setObjectName(QStringLiteral("noteOutline"));
    if (dark)
        outline->setTint(hasNote ? kDarkOutline : Color::grey(1));
    link.outline = outline;
}

/// The note editor's overlay. It owns the native text box, which is no display object: the
/// box follows the panel's slides and goes when the overlay goes. Everything it refers to
/// besides its own parts (the shared values, the store, the clock) outlives every display
/// object; the native facilities and the note icon are held by guarded pointers.
class NoteEditor : public Group {
    Q_OBJECT
public:
    NoteEditor(Context &ctx, Group *parent, const QString &N, Image *noteIcon, Group *strip,
               double badgeX);
    ~NoteEditor() override;

private:
    void buildPanel(double r);
    Button *headerButton(const QString &label, double x, double y, double r);
    void onTextEvent(const TextEvent &e);
    void slideTo(double y);
    void syncBox();
    void setEditButtons(bool save, bool cancel);
    void dismissKeyboard();
    void save();
    void cancel();
    void toggleHide();
    void closeFromDimmer();
    void redrawButton();

    Globals &m_g;
    Store &m_store;
    Clock &m_clock;
    QPointer<Native> m_native;
    QString m_N;
    QPointer<Image> m_icon;
    QPointer<Group> m_strip;
    double m_badgeX;
    bool m_closedHere = false;

    Group *m_panel = nullptr;
    QRectF m_boxRect; // the box's place with the panel at rest
    QPointer<TextInput> m_box;
    Button *m_save = nullptr, *m_cancel = nullptr, *m_hide = nullptr;
};

NoteEditor::NoteEditor(Context &ctx, Group *parent, const QString &N, Image *noteIcon,
                       Group *strip, double badgeX)
    : Group(parent), m_g(ctx.g), m_store(ctx.store), m_clock(ctx.clock), m_native(&ctx.native),
      m_N(N), m_icon(noteIcon), m_strip(strip), m_badgeX(badgeX)
{
    setObjectName(QStringLiteral("notebookGroup"));
    const double r = ctx.stage.metrics().aspectFactor;

    auto *dimmer = new Rect(this, 160, 240, 320, 480);
    dimmer->setObjectName(QStringLiteral("notebookDimmer"));
    dimmer->setFillColor(kDimmer);
    dimmer->setHitTestable(true);
    dimmer->onTouch([this](const TouchEvent &e) {
        if (e.phase == TouchPhase::Ended)
            closeFromDimmer();
        return true;
    });
    dimmer->onTap([](const TapEvent &) { return true; });

    m_panel = new Group(this);
    buildPanel(r);

    const QString note = noteOf(loadNotes(m_store), m_N);
    m_box = ctx.native.newTextBox(m_boxRect);
    m_box->setFontSize(16);
    m_box->setText(note);
    m_box->setListener([this](const TextEvent &e) { onTextEvent(e); });
    connect(&m_clock, &Clock::frame, this, [this] { syncBox(); });
    m_hide->labelText()->setAlpha(isHidden(note) ? 1 : kHideLabelFaint);
    setEditButtons(false, false);

    setAlpha(0);
    TransitionParams fade;
    fade.alpha = 1;
    fade.time = kFadeMs;
    m_clock.transition(this, fade);
    if (note.isEmpty()) {
        slideTo(-kSlide);
        ctx.native.setKeyboardFocus(m_box);
    }
}

NoteEditor::~NoteEditor()
{
    if (m_box)
        m_box->remove();
    // Removed from outside (the back key): what was typed and not saved is gone, so the note
    // button, which follows the box while editing, shows the saved note again.
    if (isRemoved() && !m_closedHere)
        checkNotebook(m_g, m_store, m_N, m_icon, m_strip, m_badgeX);
}

void NoteEditor::buildPanel(double r)
{
    const bool dark = m_g.darkMode();
    const double top = m_g.topBgY0 + kPanelOffset * r;
    const double headerY = top + kHeaderHeight * r / 2;
    const double areaHeight = (kBoxHeight + 2 * kBoxMargin) * r;
    const double areaTop = top + kHeaderHeight * r;

    // The panel takes the touches that land on it, so that they never reach the dimmer.
    auto swallow = [](const TouchEvent &) { return true; };
    auto *header = new Rect(m_panel, 160, headerY, kPanelWidth, kHeaderHeight * r);
    header->setFillColor(dark ? kDarkHeader : themeColor(m_g));
    header->onTouch(swallow);
    auto *area = new Rect(m_panel, 160, areaTop + areaHeight / 2, kPanelWidth, areaHeight);
    area->setFillColor(Color::grey(1));
    area->onTouch(swallow);
    m_boxRect = QRectF(160 - kBoxWidth / 2, areaTop + kBoxMargin * r, kBoxWidth, kBoxHeight * r);

    auto *title = new Text(m_panel, QStringLiteral("筆記本"), 160, headerY,
                           TextOptions{Font::SansBold, 14, 0, TextAlign::Center});
    title->setColor(Color::grey(1));
    const double left = 160 - kPanelWidth / 2, right = 160 + kPanelWidth / 2;
    m_cancel = headerButton(QStringLiteral("取消"), left + kHeaderButtonWidth / 2, headerY, r);
    m_cancel->setOnRelease([this](const TouchEvent &) { cancel(); });
    m_save = headerButton(QStringLiteral("儲存"), right - kHeaderButtonWidth / 2, headerY, r);
    m_save->setOnRelease([this](const TouchEvent &) { save(); });

    ButtonOptions o;
    o.look = ButtonOptions::Look::RoundedRect;
    o.width = kHideWidth;
    o.height = kHideHeight * r;
    o.cornerRadius = kHideRadius;
    const Color theme = themeColor(m_g);
    o.fill = theme;
    o.fillOver = {theme.r * 0.8, theme.g * 0.8, theme.b * 0.8, 1};
    o.label = QStringLiteral("隱藏本題");
    o.labelOptions = TextOptions{Font::Sans, 12, 0, TextAlign::Center};
    o.labelColor = Color::grey(1);
    o.labelColorOver = Color::grey(1, 0.8);
    o.onRelease = [this](const TouchEvent &) { toggleHide(); };
    const double hideY = areaTop + areaHeight + (kHideGap + kHideHeight / 2) * r;
    m_hide = new Button(m_panel, 160, hideY, o);
    m_hide->setObjectName(QStringLiteral("notebookHide"));
}

Button *NoteEditor::headerButton(const QString &label, double x, double y, double r)
{
    ButtonOptions o;
    o.width = kHeaderButtonWidth;
    o.height = kHeaderHeight * r;
    o.label = label;
    o.labelOptions = TextOptions{Font::SansBold, 14, 0, TextAlign::Center};
    o.labelColor = Color::grey(1);
    o.labelColorOver = Color::grey(1, 0.6);
    return new Button(m_panel, x, y, o);
}

void NoteEditor::onTextEvent(const TextEvent &e)
{
    switch (e.phase) {
    case TextEvent::Phase::Began:
        slideTo(-kSlide); // clear the keyboard
        setEditButtons(m_save->isVisible(), true);
        break;
    case TextEvent::Phase::Editing:
        setEditButtons(true, true);
        break;
    case TextEvent::Phase::Ended:
    case TextEvent::Phase::Submitted:
        drawNoteIcon(m_g, m_icon, m_strip, !e.text.isEmpty());
        break;
    }
}

void NoteEditor::slideTo(double y)
{
    m_clock.cancelTransitions(m_panel);
    TransitionParams slide;
    slide.y = y;
    slide.time = kSlideMs;
    slide.onComplete = [this] { syncBox(); };
    m_clock.transition(m_panel, slide);
}

void NoteEditor::syncBox()
{
    if (!m_box)
        return;
    const QRectF at = m_boxRect.translated(x() + m_panel->x(), y() + m_panel->y());
    if (at != m_box->rect())
        m_box->setRect(at);
}

void NoteEditor::setEditButtons(bool save, bool cancel)
{
    m_save->setVisible(save);
    m_save->setEnabled(save);
    m_cancel->setVisible(cancel);
    m_cancel->setEnabled(cancel);
}

void NoteEditor::dismissKeyboard()
{
    if (m_native && m_box && m_native->keyboardFocus() == m_box)
        m_native->setKeyboardFocus(nullptr);
}

void NoteEditor::save()
{
    if (!m_box)
        return;
    saveNote(m_store, m_N, m_box->text());
    setEditButtons(false, false);
    dismissKeyboard();
    slideTo(0);
    // The text may have lost or gained the marker by hand: the badge follows what is saved.
    checkNotebook(m_g, m_store, m_N, m_icon, m_strip, m_badgeX);
}

void NoteEditor::cancel()
{
    if (!m_box)
        return;
    const QString saved = noteOf(loadNotes(m_store), m_N);
    m_box->setText(saved);
    setEditButtons(false, false);
    dismissKeyboard();
    slideTo(0);
    // The box may have given the keyboard up before, with the text now discarded.
    drawNoteIcon(m_g, m_icon, m_strip, !saved.isEmpty());
}

void NoteEditor::toggleHide()
{
    if (!m_box)
        return;
    const QString text = toggleHidden(m_box->text());
    m_box->setText(text);
    m_hide->labelText()->setAlpha(isHidden(text) ? 1 : kHideLabelFaint);
    saveNote(m_store, m_N, text);
    checkNotebook(m_g, m_store, m_N, m_icon, m_strip, m_badgeX);
}

void NoteEditor::closeFromDimmer()
{
    if (m_save->isVisible())
        return; // unsaved text: "儲存" or "取消" first
    dismissKeyboard();
    if (m_box)
        m_box->remove();
    m_closedHere = true;
    removeSelf();
    if (m_g.notebookGroup == this)
        m_g.notebookGroup = nullptr;
}

} // namespace

QJsonObject loadNotes(Store &store)
{
    const std::optional<QJsonValue> table = store.loadJsonTable(kNotebookFile, JsonKind::Object);
    if (!table) {
        // Missing, null, or unreadable as an object (then already kept aside by the store).
        store.saveJsonTable(QJsonValue(QJsonObject()), kNotebookFile);
        return {};
    }
    return table->toObject();
}

QString noteOf(const QJsonObject &notes, const QString &N)
{
    return notes.value(N).toString();
}

void setNote(QJsonObject &notes, const QString &N, const QString &text)
{
    if (text.isEmpty())
        notes.remove(N);
    else
        notes.insert(N, text);
}

void saveNote(Store &store, const QString &N, const QString &text)
{
    QJsonObject notes = loadNotes(store);
    setNote(notes, N, text);
    store.saveJsonTable(QJsonValue(notes), kNotebookFile);
}

bool isHidden(const QString &note)
{
    return note.contains(kHiddenMarker);
}

QString toggleHidden(const QString &text)
{
    if (!isHidden(text))
        return text + kHiddenMarker;
    QString out = text;
    out.remove(kHiddenMarker);
    return out;
}

void checkNotebook(Context &ctx, const QString &N, Image *noteIcon, Group *strip, double badgeX)
{
    checkNotebook(ctx.g, ctx.store, N, noteIcon, strip, badgeX);
}

void checkNotebook(Globals &g, Store &store, const QString &N, Image *noteIcon, Group *strip,
                   double badgeX)
{
    const QString note = noteOf(loadNotes(store), N);
    if (!noteIcon || !strip || strip->isRemoved())
        return;
    drawNoteIcon(g, noteIcon, strip, !note.isEmpty());
    if (g.forbiddenImage)
        g.forbiddenImage->removeSelf();
    g.forbiddenImage = nullptr;
    if (!isHidden(note))
        return;
    const QRectF at = iconRectIn(strip, noteIcon);
    g.forbiddenImage =
        Image::create(strip, kBadge, badgeX, at.center().y(), at.width() / 3, at.height() / 3);
    if (g.forbiddenImage)
        g.forbiddenImage->setObjectName(QStringLiteral("forbiddenImage"));
}

Group *addNotebook(Context &ctx, const QString &N, Image *noteIcon, Group *strip, Group *parent,
                   double badgeX)
{
    if (!parent)
        parent = ctx.stage.overlayLayer();
    auto *editor = new NoteEditor(ctx, parent, N, noteIcon, strip, badgeX);
    ctx.g.notebookGroup = editor;
    return editor;
}

} // namespace vastelo::notebook

#include "notebook.moc"
