#pragma once

#include "lib/context.h"
#include "platform/display.h"
#include "platform/widgets/button.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>

namespace platform {
class Button;
class TextInput;
} // namespace platform

namespace vastelo {

/// The panels of the quiz editor and the code entry: a dark translucent layer over the whole
/// screen and a dark rounded card 300 wide with a gold outline, which slides up by 60 units in
/// 85 ms when it opens. The panel is made in `parent` (the scene's view), which owns it; a native
/// input given to it follows the slide and is removed with the panel, whoever removes it.
class CardPanel {
public:
    /// A card from `top` to `top` + `height`. A tap on the layer calls `onLayerTap` (nothing
    /// when empty: the layer only keeps touches from the screen below).
    CardPanel(Context &ctx, platform::Group *parent, double top, double height,
              std::function<void()> onLayerTap);

    platform::Group *root() const { return m_root; }
    /// The sliding part: the card and everything on it.
    platform::Group *card() const { return m_card; }
    double top() const { return m_top; }

    /// Places `input` at `rect` (content units, as after the slide) and ties it to the panel.
    void attach(platform::TextInput *input, const QRectF &rect);
    /// A rounded button on the card in the theme colour (a fixed dark blue in dark mode).
    platform::Button *button(double x, double y, double width, double height, const QString &label,
                             std::function<void()> onRelease);
    /// Starts the slide.
    void slideIn();
    /// Takes the keyboard from the attached input and removes the panel.
    void close();

private:
    Context &m_ctx;
    QPointer<platform::Group> m_root, m_card;
    QPointer<platform::TextInput> m_input;
    double m_top;
};

/// The colour of the editor's and the panels' buttons: the theme colour, or a fixed dark blue in
/// dark mode.
platform::Color panelButtonColor(const Globals &g);
/// A rounded button of those screens in panelButtonColor(), with a white label that fades while
/// pressed; `outlined` adds a thin light border (the buttons that stand on a dark layer).
platform::ButtonOptions panelButton(const Globals &g, const QString &label, double width,
                                    double height, platform::TextOptions labelOptions,
                                    bool outlined = false);

/// A one-line question on a card: "提示" (bold 14), `line` (size 12), a native one-line field
/// 169 wide that gets the keyboard, and right of it "送出". "送出" and the keyboard's submit key
/// call `submit` with the field's text; the panel closes when it returns true. A tap on the
/// layer closes the panel; the keyboard's end of editing only takes the focus away. Returns the
/// field (owned by the panel).
platform::TextInput *openPromptPanel(Context &ctx, platform::Group *parent, const QString &name,
                                     const QString &line,
                                     std::function<bool(const QString &)> submit);

} // namespace vastelo
