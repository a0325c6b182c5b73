// The explanation under a question, and the desktop build's explanation editor and question
// number.

#include "lib/questionTools.h"
#include "lib/questionToolsOverlay.h"
#include "lib/store.h"
#include "platform/clock.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"
#include "platform/widgets/button.h"

#include <QJsonObject>
#include <QPointer>

namespace vastelo::questionTools {

using namespace platform;
using namespace detail;

namespace {

constexpr double kLogoWidth = 70, kLogoHeight = 24.6; // height x r
constexpr double kRoomBelow = 200;

Color textColor(const Globals &g)
{
    return g.darkMode() ? Color::grey(0.92) : Color::grey(0.1);
}

Text *centredText(Group *parent, const QString &text, double y, double size, double width)
{
    auto *t =
        new Text(parent, text, 160, y, TextOptions{Font::Sans, size, width, TextAlign::Center});
    t->setAnchor(0.5, 0);
    return t;
}

// The editor's panel: size, and where its parts lie from the panel's top.
constexpr double kPanelWidth = 300, kPanelHeight = 262, kPanelTop = 60;
constexpr double kBoxTop = 74, kBoxWidth = 284, kBoxHeight = 130;
constexpr double kSlide = 60, kSlideMs = 85;

Button *dialogButton(Group *parent, double x, double y, const QString &label, Color fill,
                     std::function<void()> act)
{
    ButtonOptions o;
    o.look = ButtonOptions::Look::RoundedRect;
    o.width = 130;
    o.height = 36;
    o.cornerRadius = 8;
    o.fill = fill;
    o.fillOver = {fill.r * 0.8, fill.g * 0.8, fill.b * 0.8, 1};
    o.label = label;
    o.labelOptions = TextOptions{Font::SansBold, 15, 0, TextAlign::Center};
    o.labelColor = Color::grey(1);
    o.labelColorOver = {1, 1, 1, 0.7};
    o.onRelease = [fn = std::move(act)](const TouchEvent &) { fn(); };
    return new Button(parent, x, y, o);
}

} // namespace

std::optional<ExplanationShown> showExplanation(Context &ctx, const Question &q,
                                                const std::vector<int> &optionOrder,
                                                double labelSize, Group *parent, double y)
{
    const bool desktop = isDesktop(ctx);
    const ExplanationView view =
        explanationView(q, optionOrder, desktop, loadSharedPictures(),
                        [](const QString &path) { return Image::exists(path); });
    if (view.kind == ExplanationView::Kind::Nothing)
        return std::nullopt;

    const double r = aspect(ctx);
    auto *group = new Group(parent);
    group->setObjectName(QStringLiteral("explanation"));
    if (view.kind == ExplanationView::Kind::Picture) {
        y = placeQuestionPicture(ctx, view.picture, pictureName(q.N, PictureKind::Explanation),
                                 group, y, false);
    } else {
        Text *text = centredText(group, view.text, y + r, labelSize * 0.8, 300);
        text->setObjectName(QStringLiteral("explanationText"));
        text->setColor(textColor(ctx.g));
        y = y + r + text->height() + 23 * r;
        if (desktop && q.From && !q.From->isEmpty()) {
            Text *from = centredText(group, *q.From, y, labelSize * 0.48, 300);
            from->setObjectName(QStringLiteral("explanationFrom"));
            const Color c = textColor(ctx.g);
            from->setColor({c.r, c.g, c.b, 0.45});
            y += from->height() + 23 * r;
        }
    }
    const double logoTop = y + 20 * r;
    if (Image *logo = Image::create(group, QStringLiteral(":/dataImage/logo.png"), 160, logoTop,
                                    kLogoWidth, kLogoHeight * r)) {
        logo->setAnchor(0.5, 0);
        logo->setObjectName(QStringLiteral("explanationLogo"));
        logo->setVisible(view.logo);
    }
    return ExplanationShown{group, logoTop + kLogoHeight * r + kRoomBelow};
}

void editExplanation(Context &ctx, Question &q, std::function<void()> showAgain)
{
    const std::optional<QJsonValue> saved =
        ctx.store.loadJsonTable(kDetailTextFile, JsonKind::Object);
    const QJsonObject file = saved ? saved->toObject() : QJsonObject();
    if (!saved)
        ctx.store.saveJsonTable(QJsonValue(file), kDetailTextFile);

    auto *dialog = new Group(overlayHost(ctx));
    dialog->setObjectName(QStringLiteral("explanationEditor"));
    auto *dimmer = new Rect(dialog, 160, 240, 320, 480);
    dimmer->setFillColor({0, 0, 0, 0.5});
    dimmer->setHitTestable(true);
    dimmer->onTouch([](const TouchEvent &) { return true; });
    dimmer->onTap([](const TapEvent &) { return true; });

    auto *panel = new Group(dialog);
    const double top = kPanelTop;
    auto *frame =
        new RoundedRect(panel, 160, top + kPanelHeight / 2, kPanelWidth, kPanelHeight, 12);
    frame->setFillColor(Color::rgb255(38, 41, 52));
    auto *title = new Text(panel, QStringLiteral("提示"), 160, top + 22,
                           TextOptions{Font::SansBold, 18, 0, TextAlign::Center});
    title->setColor(Color::grey(1));
    auto *line = new Text(panel, QStringLiteral("請輸入解析"), 160, top + 52,
                          TextOptions{Font::Sans, 14, 0, TextAlign::Center});
    line->setColor(Color::grey(0.85));

    TextInput *box = ctx.native.newTextBox(
        QRectF(160 - kBoxWidth / 2, top + kSlide + kBoxTop, kBoxWidth, kBoxHeight));
    box->setFontSize(10);
    box->setText(detailText(file, q.N).value_or(QString()));
    QPointer<TextInput> guardedBox(box);
    // The box is a native widget: it follows the sliding panel frame by frame.
    QObject::connect(&ctx.clock, &Clock::frame, box, [guardedBox, panel = QPointer<Group>(panel)] {
        if (guardedBox && panel)
            guardedBox->setRect(QRectF(160 - kBoxWidth / 2, kPanelTop + kBoxTop + panel->y(),
                                       kBoxWidth, kBoxHeight));
    });

    QPointer<Group> guardedDialog(dialog);
    auto close = [&ctx, guardedDialog, guardedBox, showAgain] {
        if (guardedBox) {
            if (ctx.native.keyboardFocus() == guardedBox)
                ctx.native.setKeyboardFocus(nullptr);
            guardedBox->remove();
        }
        if (guardedDialog)
            guardedDialog->removeSelf();
        if (showAgain)
            showAgain();
    };
    const double buttonY = top + kPanelHeight - 32;
    dialogButton(panel, 160 - 72, buttonY, QStringLiteral("返回"), Color::grey(0.4), close);
    dialogButton(panel, 160 + 72, buttonY, QStringLiteral("OK"), barColor(ctx.g),
                 [&ctx, &q, file, guardedBox, close] {
                     const QString text = guardedBox ? guardedBox->text() : QString();
                     if (text.isEmpty())
                         q.Link.reset();
                     else
                         q.Link = text;
                     ctx.store.saveJsonTable(QJsonValue(withDetailText(file, q.N, text)),
                                             kDetailTextFile);
                     close();
                 });

    panel->setY(kSlide);
    TransitionParams slide;
    slide.y = 0;
    slide.time = kSlideMs;
    ctx.clock.transition(panel, slide);
    ctx.native.setKeyboardFocus(box);
}

Text *addQuestionNumber(Context &ctx, const Question &q, Group *parent, double y)
{
    auto *number = new Text(parent, questionNumberText(q.N, ctx.g.cccVersion), 160, y,
                            TextOptions{Font::Sans, 9, 0, TextAlign::Center});
    number->setObjectName(QStringLiteral("questionNumber"));
    const Color c = textColor(ctx.g);
    number->setColor({c.r, c.g, c.b, 0.4});
    return number;
}

} // namespace vastelo::questionTools
