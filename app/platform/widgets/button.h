#pragma once

#include "platform/display.h"

#include <functional>

namespace platform {

class ScrollView;

/// How a button looks and what it calls.
struct ButtonOptions {
    enum class Look { Invisible, Rect, RoundedRect, Image };
    Look look = Look::Invisible;
    double width = 100, height = 40, cornerRadius = 6;
    Color fill{1, 1, 1, 1}, fillOver{0.85, 0.85, 0.85, 1};
    Color stroke{0, 0, 0, 0};
    double strokeWidth = 0;
    QString image, imageOver;  ///< Look::Image: pictures for rest and pressed
    QString label;
    TextOptions labelOptions{Font::Sans, 14, 0, TextAlign::Center};
    Color labelColor{0, 0, 0, 1}, labelColorOver{0, 0, 0, 0.6};
    /// Moving further than this from the press hands the touch to the scroll view below.
    double scrollHandOff = 10;
    std::function<void(const TouchEvent &)> onPress, onRelease;
};

/// A push button centred at (x, y): a shape or picture (or nothing) with an optional label,
/// tinted while pressed. `onRelease` runs when the finger lifts inside the button. Inside a
/// scroll view, a drag of more than `scrollHandOff` units becomes a scroll and the button
/// is not released. Disabled buttons let touches pass through.
/// Owned by its parent group, like every display object; it owns its parts.
class Button : public Group {
    Q_OBJECT
public:
    Button(Group *parent, double x, double y, ButtonOptions options);

    void setEnabled(bool e) { m_enabled = e; }
    bool isEnabled() const { return m_enabled; }
    bool isPressed() const { return m_pressed; }
    void setLabel(const QString &label);
    QString label() const { return m_labelText ? m_labelText->text() : QString(); }
    QString text() const override { return label(); }
    Text *labelText() const { return m_labelText; }
    DisplayObject *shape() const { return m_shape; }
    void setFillColor(Color rest, Color over);
    void setLabelColor(Color rest, Color over);
    void setOnRelease(std::function<void(const TouchEvent &)> fn) { m_options.onRelease = std::move(fn); }
    void setOnPress(std::function<void(const TouchEvent &)> fn) { m_options.onPress = std::move(fn); }
    double width() const override { return m_options.width; }
    double height() const override { return m_options.height; }

private:
    bool handle(const TouchEvent &e);
    void showPressed(bool p);
    bool inside(const TouchEvent &e) const;
    ScrollView *scrollViewAbove() const;

    ButtonOptions m_options;
    DisplayObject *m_shape = nullptr;
    Image *m_overImage = nullptr;
    Text *m_labelText = nullptr;
    Rect *m_hit = nullptr;
    bool m_enabled = true, m_pressed = false, m_tracking = false;
};

}  // namespace platform
