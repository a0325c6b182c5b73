#include "scenes/cardPanel.h"

#include "platform/clock.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

#include <memory>

namespace vastelo {

using namespace platform;

namespace {
constexpr double kCardWidth = 300;
constexpr double kSlide = 60;
constexpr double kSlideMs = 85;
const Color kCardFill = Color::rgb255(38, 41, 52);
const Color kGold = Color::rgb255(214, 178, 84);
const Color kDarkButton = Color::rgb255(44, 82, 140);
} // namespace

Color panelButtonColor(const Globals &g)
{
    return g.darkMode() ? kDarkButton : Color{g.rgb1, g.rgb2, g.rgb3, 1};
}

ButtonOptions panelButton(const Globals &g, const QString &label, double width, double height,
                          TextOptions labelOptions, bool outlined)
{
    ButtonOptions o;
    o.look = ButtonOptions::Look::RoundedRect;
    o.width = width;
    o.height = height;
    o.cornerRadius = outlined ? 8 : 6;
    o.fill = panelButtonColor(g);
    o.fillOver = {o.fill.r, o.fill.g, o.fill.b, 0.6};
    if (outlined) {
        o.stroke = Color::grey(1, 0.85);
        o.strokeWidth = 1;
    }
    o.label = label;
    o.labelOptions = labelOptions;
    o.labelColor = {1, 1, 1, 1};
    o.labelColorOver = {1, 1, 1, 0.6};
    return o;
}

CardPanel::CardPanel(Context &ctx, Group *parent, double top, double height,
                     std::function<void()> onLayerTap)
    : m_ctx(ctx), m_top(top)
{
    m_root = new Group(parent);
    auto *layer = new Rect(m_root, 160, 240, 320, 480);
    layer->setFillColor({0, 0, 0, 0.55});
    layer->setHitTestable(true);
    layer->setObjectName(QStringLiteral("panelLayer"));
    layer->onTouch([onLayerTap](const TouchEvent &e) {
        if (e.phase == TouchPhase::Ended && onLayerTap)
            onLayerTap();
        return true;
    });
    m_card = new Group(m_root);
    auto *frame = new RoundedRect(m_card, 160, top + height / 2, kCardWidth, height, 10);
    frame->setFillColor(kCardFill);
    frame->setStrokeColor(kGold);
    frame->setStrokeWidth(1.5);
    frame->setHitTestable(true);
    frame->onTouch([](const TouchEvent &) { return true; });
}

void CardPanel::attach(TextInput *input, const QRectF &rect)
{
    m_input = input;
    input->setRect(rect.translated(0, m_card ? m_card->y() : 0));
    QPointer<TextInput> guarded(input);
    QPointer<Group> card = m_card;
    // The input is a native widget above the content: it follows the card frame by frame.
    QObject::connect(&m_ctx.clock, &Clock::frame, input, [guarded, card, rect] {
        if (guarded && card)
            guarded->setRect(rect.translated(0, card->y()));
    });
    // Whoever removes the panel (a reload, leaving the scene) takes the input with it.
    QObject::connect(m_root.data(), &QObject::destroyed, input, [guarded] {
        if (guarded)
            guarded->remove();
    });
}

Button *CardPanel::button(double x, double y, double width, double height, const QString &label,
                          std::function<void()> onRelease)
{
    ButtonOptions o = panelButton(m_ctx.g, label, width, height,
                                  TextOptions{Font::SansBold, 14, 0, TextAlign::Center});
    o.onRelease = [onRelease](const TouchEvent &) { onRelease(); };
    return new Button(m_card, x, y, o);
}

void CardPanel::slideIn()
{
    if (!m_card)
        return;
    m_card->setY(kSlide);
    TransitionParams slide;
    slide.y = 0;
    slide.time = kSlideMs;
    m_ctx.clock.transition(m_card, slide);
}

void CardPanel::close()
{
    if (m_input) {
        if (m_ctx.native.keyboardFocus() == m_input)
            m_ctx.native.setKeyboardFocus(nullptr);
        m_input->remove();
    }
    if (m_root)
        m_root->removeSelf();
}

TextInput *openPromptPanel(Context &ctx, Group *parent, const QString &name, const QString &line,
                           std::function<bool(const QString &)> submit)
{
    const double r = ctx.stage.metrics().aspectFactor;
    const double top = ctx.g.topBgY0 + ctx.g.topBgY + 40 * r;
    const double height = 112;
    auto panel = std::make_shared<CardPanel>(ctx, parent, top, height, nullptr);
    panel->root()->setObjectName(name);
    panel->root()->child(0)->onTouch([panel](const TouchEvent &e) {
        if (e.phase == TouchPhase::Ended)
            panel->close();
        return true;
    });
    Group *card = panel->card();
    auto *heading = new Text(card, QStringLiteral("提示"), 160, top + 20,
                             TextOptions{Font::SansBold, 14, 0, TextAlign::Center});
    heading->setColor(Color::grey(1));
    auto *text =
        new Text(card, line, 160, top + 44, TextOptions{Font::Sans, 12, 0, TextAlign::Center});
    text->setColor(Color::grey(0.85));

    const double fieldLeft = 160 - 150 + 24, fieldWidth = 169, fieldHeight = 30;
    const double rowY = top + 80;
    TextInput *field = ctx.native.newTextField(
        QRectF(fieldLeft, rowY - fieldHeight / 2, fieldWidth, fieldHeight));
    field->setObjectName(name + QStringLiteral("Field"));
    field->setFontSize(14);
    panel->attach(field, QRectF(fieldLeft, rowY - fieldHeight / 2, fieldWidth, fieldHeight));
    QPointer<TextInput> guarded(field);
    auto send = [panel, guarded, submit] {
        if (guarded && submit(guarded->text()))
            panel->close();
    };
    const double buttonX = fieldLeft + fieldWidth + 12 + 40;
    panel->button(buttonX, rowY, 80, fieldHeight, QStringLiteral("送出"), send)
        ->setObjectName(name + QStringLiteral("Send"));
    field->setListener([send](const TextEvent &e) {
        if (e.phase == TextEvent::Phase::Submitted)
            send();
    });
    panel->slideIn();
    ctx.native.setKeyboardFocus(field);
    return field;
}

} // namespace vastelo
