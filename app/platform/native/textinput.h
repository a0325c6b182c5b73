#pragma once

#include "platform/display.h"
#include "platform/native/overlay.h"

#include <QColor>
#include <QString>
#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace platform {

class Native;

/// An editing event of a text input. `text` is the input's whole text at that moment.
struct TextEvent {
    enum class Phase { Began, Editing, Ended, Submitted };
    Phase phase = Phase::Began;
    QString text;
};

/// A native text input over the content: a one-line field (QLineEdit) or a multi-line box
/// (QPlainTextEdit), placed at a rectangle in content units and kept there when the window
/// changes size. Typing, the input method's composition and the clipboard are the widget's own.
///
/// Events, all to the one listener: Began when it gets the keyboard, Editing after every change
/// the user makes (never for setText), Submitted on Return in a one-line field, Ended when it
/// loses the keyboard (Native::setKeyboardFocus, or a click elsewhere).
///
/// Ownership: created and owned by Native, see NativeOverlay.
class TextInput : public NativeOverlay {
    Q_OBJECT
public:
    ~TextInput() override;

    bool isMultiLine() const { return m_multiLine; }

    QString text() const;
    /// Replaces the text without an Editing event.
    void setText(const QString &text);
    void setPlaceholder(const QString &text);
    /// Font size in content units (default 16); the widget scales it to the host.
    void setFontSize(double size);
    double fontSize() const { return m_fontSize; }
    void setEditable(bool editable);
    bool isEditable() const;
    void setAlignment(TextAlign align);
    void setTextColor(const QColor &color);
    /// Without a background the input is transparent and frameless over the content.
    void setHasBackground(bool on);

    void setListener(std::function<void(const TextEvent &)> listener)
    {
        m_listener = std::move(listener);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void placed() override { restyle(); }
    /// A focused input gives the keyboard up without an Ended event.
    void removing() override;

private:
    friend class Native;
    TextInput(Native &native, bool multiLine, const QRectF &rect);
    void restyle();
    QLineEdit *lineEdit() const;
    QPlainTextEdit *textEdit() const;
    void emitEvent(TextEvent::Phase phase);
    void onTextChanged();

    bool m_multiLine;
    double m_fontSize = 16;
    QColor m_textColor{20, 20, 24};
    bool m_hasBackground = true;
    bool m_settingText = false;
    QString m_lastText;
    std::function<void(const TextEvent &)> m_listener;
};

} // namespace platform
