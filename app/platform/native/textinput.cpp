#include "platform/native/textinput.h"

#include "platform/native/native.h"
#include "platform/native/nativestyle.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

namespace platform {

namespace {

Qt::Alignment toQt(TextAlign a)
{
    switch (a) {
    case TextAlign::Center:
        return Qt::AlignHCenter;
    case TextAlign::Right:
        return Qt::AlignRight;
    case TextAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Focus that comes and goes with the window (another application activated, a popup) is not
// the app's doing: a phone keeps the keyboard where it was.
bool isAppFocusChange(const QFocusEvent *e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

} // namespace

TextInput::TextInput(Native &native, bool multiLine, const QRectF &rect)
    : NativeOverlay(native, rect), m_multiLine(multiLine)
{
    QWidget *w = nullptr;
    if (multiLine) {
        auto *box = new QPlainTextEdit(native.host());
        box->setObjectName(QStringLiteral("nativeTextBox"));
        box->setTabChangesFocus(true);
        connect(box, &QPlainTextEdit::textChanged, this, [this] { onTextChanged(); });
        w = box;
    } else {
        auto *field = new QLineEdit(native.host());
        field->setObjectName(QStringLiteral("nativeTextField"));
        connect(field, &QLineEdit::textChanged, this, [this] { onTextChanged(); });
        connect(field, &QLineEdit::returnPressed, this,
                [this] { emitEvent(TextEvent::Phase::Submitted); });
        w = field;
    }
    w->installEventFilter(this);
    adopt(w);
}

TextInput::~TextInput()
{
    m_native.forget(this);
}

QLineEdit *TextInput::lineEdit() const
{
    return m_multiLine ? nullptr : static_cast<QLineEdit *>(widget());
}

QPlainTextEdit *TextInput::textEdit() const
{
    return m_multiLine ? static_cast<QPlainTextEdit *>(widget()) : nullptr;
}

QString TextInput::text() const
{
    if (QLineEdit *field = lineEdit())
        return field->text();
    if (QPlainTextEdit *box = textEdit())
        return box->toPlainText();
    return {};
}

void TextInput::setText(const QString &text)
{
    m_settingText = true;
    if (QLineEdit *field = lineEdit())
        field->setText(text);
    else if (QPlainTextEdit *box = textEdit())
        box->setPlainText(text);
    m_settingText = false;
    m_lastText = this->text();
}

void TextInput::setPlaceholder(const QString &text)
{
    if (QLineEdit *field = lineEdit())
        field->setPlaceholderText(text);
    else if (QPlainTextEdit *box = textEdit())
        box->setPlaceholderText(text);
}

void TextInput::setFontSize(double size)
{
    m_fontSize = size;
    restyle();
}

void TextInput::setEditable(bool editable)
{
    if (QLineEdit *field = lineEdit())
        field->setReadOnly(!editable);
    else if (QPlainTextEdit *box = textEdit())
        box->setReadOnly(!editable);
}

bool TextInput::isEditable() const
{
    if (QLineEdit *field = lineEdit())
        return !field->isReadOnly();
    if (QPlainTextEdit *box = textEdit())
        return !box->isReadOnly();
    return false;
}

void TextInput::setAlignment(TextAlign align)
{
    if (QLineEdit *field = lineEdit()) {
        field->setAlignment(toQt(align) | Qt::AlignVCenter);
    } else if (QPlainTextEdit *box = textEdit()) {
        QTextOption option = box->document()->defaultTextOption();
        option.setAlignment(toQt(align));
        box->document()->setDefaultTextOption(option);
    }
}

void TextInput::setTextColor(const QColor &color)
{
    m_textColor = color;
    restyle();
}

void TextInput::setHasBackground(bool on)
{
    m_hasBackground = on;
    restyle();
}

void TextInput::removing()
{
    m_native.forget(this);
}

void TextInput::restyle()
{
    QWidget *w = widget();
    if (!w)
        return;
    const double scale = m_native.textScale();
    w->setFont(nativeFont(m_fontSize * scale));
    w->setStyleSheet(textInputStyleSheet(w->objectName(), m_textColor, m_hasBackground, scale));
}

void TextInput::emitEvent(TextEvent::Phase phase)
{
    if (m_listener)
        m_listener(TextEvent{phase, text()});
}

void TextInput::onTextChanged()
{
    // Composition alone leaves the committed text as it was; only a real change is reported.
    const QString now = text();
    if (m_settingText || now == m_lastText)
        return;
    m_lastText = now;
    emitEvent(TextEvent::Phase::Editing);
}

bool TextInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget()) {
        if (event->type() == QEvent::FocusIn &&
            isAppFocusChange(static_cast<QFocusEvent *>(event)))
            m_native.moveFocus(this);
        else if (event->type() == QEvent::FocusOut &&
                 isAppFocusChange(static_cast<QFocusEvent *>(event)) &&
                 m_native.keyboardFocus() == this)
            m_native.moveFocus(nullptr);
    }
    return NativeOverlay::eventFilter(watched, event);
}

} // namespace platform
