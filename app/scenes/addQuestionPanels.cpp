// The editor's panels: a text field's panel with its native multi-line box, the answer
// panel, and the retitling panel.

#include "lib/alert.h"
#include "platform/clock.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "scenes/addQuestion.h"
#include "scenes/cardPanel.h"

#include <memory>

namespace vastelo {

using namespace platform;

namespace {
// Heights here and in the next line are multiplied by the aspect factor; widths are not.
constexpr double kBoxWidth = 284, kBoxHeight = 140;
constexpr double kChoiceWidth = 120, kChoiceHeight = 30, kChoiceStep = 50;
} // namespace

// Edits a copy of one field's text in a native box. "返回" drops that copy; "OK" checks its length,
// stores it and rebuilds the editor.
void AddQuestionScene::openTextPanel(QChar field, const QString &label)
{
    const Globals &g = m_ctx.g;
    const double r = m_ctx.stage.metrics().aspectFactor;
    const double top = g.topBgY0 + g.topBgY + 8 * r;
    // With a factor of 1 the box is 140 high and the panel 38 + 140 + 56 = 234. The buttons sit 28
    // below the box, in the middle of the last 56.
    const double boxTop = top + 38, boxHeight = kBoxHeight * r;
    const double height = 38 + boxHeight + 56;
    // Taps on the layer do nothing: the text is left by "返回" or "OK" only.
    auto panel = std::make_shared<CardPanel>(m_ctx, m_root, top, height, nullptr);
    panel->root()->setObjectName(QStringLiteral("textPanel"));
    const QString heading = QStringLiteral("請輸入") + label;
    auto *title = new Text(panel->card(), heading, 160, top + 20,
                           TextOptions{Font::SansBold, 14, 0, TextAlign::Center});
    title->setColor(Color::grey(1));

    const Question &q = m_state.quiz[std::size_t(m_state.nowNum - 1)];
    const QRectF boxRect(160 - kBoxWidth / 2, boxTop, kBoxWidth, boxHeight);
    TextInput *box = m_ctx.native.newTextBox(boxRect);
    box->setObjectName(QStringLiteral("fieldBox"));
    box->setFontSize(15);
    box->setEditable(true);
    box->setText(field == u'Q' ? q.Q : q.option(field));
    panel->attach(box, boxRect);
    // Remembered so that closeInput() can remove the box on a reload or when the scene is hidden.
    m_input = box;

    const double buttonY = boxTop + boxHeight + 28;
    // The handlers hold the shared pointer, which keeps the CardPanel alive after this method has
    // returned.
    panel->button(160 - 70, buttonY, 110, 32, QStringLiteral("返回"), [panel] { panel->close(); });
    // The QPointer turns null if the box is destroyed, so the handler does not reach through a
    // dangling pointer.
    QPointer<TextInput> guarded(box);
    panel->button(160 + 70, buttonY, 110, 32, QStringLiteral("OK"), [this, panel, guarded, field] {
        const QString text = guarded ? guarded->text() : QString();
        // A value here is the message to show. Returning then leaves the panel open with the typed
        // text still in the box.
        if (const std::optional<QString> tooLong = myQuiz::fieldTooLong(text)) {
            m_ctx.native.showAlert(QStringLiteral("提示"), *tooLong, {QStringLiteral("YES")});
            return;
        }
        myQuiz::setField(m_ctx.store, m_state.id, m_state.quiz, m_state.nowNum, field, text);
        // The shared quiz is refreshed after the field is set and before reload(), which would
        // otherwise build from the old text.
        m_ctx.g.quizArray = m_state.quiz;
        panel->close();
        reload();
    });
    panel->slideIn();
    m_ctx.native.setKeyboardFocus(box);
}

// Draws a plain group instead of a CardPanel and does not set formGroup itself. Its full-screen
// layer takes the touches that would reach the editor below.
void AddQuestionScene::openAnswerPanel()
{
    const Globals &g = m_ctx.g;
    const double r = m_ctx.stage.metrics().aspectFactor;
    auto *panel = new Group(m_root);
    panel->setObjectName(QStringLiteral("answerPanel"));
    auto *layer = new Rect(panel, 160, 240, 320, 480);
    layer->setFillColor(g.darkMode() ? Color::rgb255(12, 14, 22, 0.94) : Color{0, 0, 0, 0.85});
    layer->setHitTestable(true);
    // Only a choice (or leaving the editor) closes the panel.
    layer->onTouch([](const TouchEvent &) { return true; });
    const double top = g.topBgY0 + g.topBgY;
    auto *heading = new Text(panel, QStringLiteral("請輸入答案"), 160, top + 36 * r,
                             TextOptions{Font::SansBold, 14, 0, TextAlign::Center});
    heading->setColor(Color::grey(1));
    int index = 0;
    for (QChar letter : {u'A', u'B', u'C', u'D'}) {
        ButtonOptions o =
            panelButton(g, u'(' + QString(letter) + u')', kChoiceWidth, kChoiceHeight * r,
                        TextOptions{Font::SansBold, 14, 0, TextAlign::Center}, true);
        o.onRelease = [this, letter](const TouchEvent &) {
            // The letter is stored at once, with no separate confirmation. The reload then
            // replaces m_root, and this panel goes with it.
            myQuiz::setAnswer(m_ctx.store, m_state.id, m_state.quiz, m_state.nowNum, letter);
            m_ctx.g.quizArray = m_state.quiz;
            reload();
        };
        // With a factor of 1 the four choices are centred 90, 140, 190 and 240 below the top bar,
        // leaving 20 between buttons 30 high.
        new Button(panel, 160, top + (90 + kChoiceStep * index) * r, o);
        ++index;
    }
}

void AddQuestionScene::openRetitle()
{
    // The callback's result decides what happens to the panel: false keeps it open for another
    // try, true lets it close.
    TextInput *field =
        openPromptPanel(m_ctx, m_root, QStringLiteral("retitlePanel"),
                        QStringLiteral("請輸入新名稱"), [this](const QString &text) {
                            if (text.isEmpty())
                                return false;
                            // The limit counts UTF-8 bytes, not characters; a common Chinese
                            // character takes three.
                            if (myQuiz::utf8Bytes(text) > myQuiz::kMaxTitleBytes) {
                                alert2(m_ctx, QStringLiteral("超過字數上限"));
                                return false;
                            }
                            myQuiz::retitle(m_ctx.store, m_state.id, m_state.quiz, text);
                            m_ctx.g.quizArray = m_state.quiz;
                            // The panel closes when this returns; the editor is built again after
                            // that.
                            m_ctx.clock.after(
                                0, [this] { reload(); }, 1, this);
                            return true;
                        });
    // The prompt's field is tracked like the text box, so reload() and willHide() close it as
    // well.
    m_input = field;
}

} // namespace vastelo
