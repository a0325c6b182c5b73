// Answers on the question screen: option taps, "送出", `checkAnswer` with its marks, the
// written answer with "顯示答案", "記得" and "不記得", and the explanation button.

#include "lib/alert.h"
#include "lib/explanation.h"
#include "lib/questionTools.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"
#include "scenes/quiz.h"

#include <algorithm>

namespace vastelo {

using namespace platform;

namespace {

constexpr double kMarkSize = 19;
constexpr double kSubmitHalfHeight = 15; // "送出" is 60 x 30
constexpr double kRevealMs = 250;
constexpr double kPictureWidth = 299.88, kPictureHeight = 176.4, kPictureDivisor = 1.8;

} // namespace

void QuizScene::onOptionReleased(int optionIndex)
{
    const Question &q = question();
    const AnswerKind kind = answerKind(q);
    const Reply &reply = m_run.repliedOptions[std::size_t(m_run.nowNum - 1)];
    const QString text = q.option(optionLetter(optionIndex));
    const bool english = quizRules::englishModeFor(m_englishBook, q);
    switch (quizRules::optionTap(kind, isAnswered(reply), english, text)) {
    case quizRules::OptionTap::Answer:
        runCheckAnswer(Reply{optionIndex});
        break;
    case quizRules::OptionTap::Toggle:
        quizRules::toggleSelection(m_selection, optionIndex);
        drawSelection();
        break;
    case quizRules::OptionTap::LookUp:
        lookUpWord(quizRules::lookUpText(kind, text));
        break;
    case quizRules::OptionTap::Nothing:
        break;
    }
}

void QuizScene::drawSelection()
{
    const Color shade = m_ctx.g.darkMode() ? Color::rgb255(58, 66, 88) : Color::grey(0.88);
    for (const OptionRow &row : m_rows) {
        if (!row.tint)
            continue;
        const bool selected =
            std::binary_search(m_selection.begin(), m_selection.end(), row.index);
        row.tint->setFillColor(shade);
        row.tint->setAlpha(selected ? 1 : 0);
    }
    if (m_selection.empty()) {
        if (m_submit)
            m_submit->removeSelf();
        m_submit = nullptr;
        return;
    }
    if (!m_submit) {
        m_submit = toolButton(160, QStringLiteral("送出"), 13, [this] { submitSelection(); });
        m_submit->setObjectName(QStringLiteral("submit"));
        // The button appears under the rows, which may be under the bottom bar: bring it
        // into view so that it can be tapped where it stands.
        m_scroll->reveal(m_toolY - kSubmitHalfHeight, m_toolY + kSubmitHalfHeight, 6 * r(),
                         kRevealMs);
    }
}

void QuizScene::submitSelection()
{
    if (m_selection.empty())
        return;
    const std::vector<int> chosen = m_selection;
    m_selection.clear();
    if (m_submit)
        m_submit->removeSelf();
    m_submit = nullptr;
    runCheckAnswer(Reply{chosen});
}

int QuizScene::addStarChange(const QString &N, int change)
{
    return m_stars.add(m_ctx, N, change, m_stripItems, stripTop() + stripHeight() / 2);
}

void QuizScene::runCheckAnswer(std::optional<Reply> answer)
{
    if (m_run.size() == 0)
        return;
    const AnswerOutcome out = checkAnswer(
        m_run, handOver(), m_ctx.store,
        [this](const QString &N, int change) { return addStarChange(N, change); },
        std::move(answer));
    mirrorRun();
    drawMarks(out.marks);
    const Question &q = question();
    if (out.heartSet)
        m_heart.addBtn(m_ctx, q.N, m_stripItems, m_heartX, stripTop() + stripHeight() / 2 - 1);

    const AnswerKind kind = answerKind(q);
    const bool answered = isAnswered(m_run.repliedOptions[std::size_t(m_run.nowNum - 1)]);
    if (((kind == AnswerKind::Single || kind == AnswerKind::Multiple) && answered) ||
        kind == AnswerKind::None)
        showExplanationButton();
    if (answered && m_writtenGroup && !m_revealed)
        revealWrittenAnswer();
    if (m_run.explanationShown[std::size_t(m_run.nowNum - 1)] && m_middleTool &&
        m_middleTool->label() == QStringLiteral("解析"))
        openExplanation();

    if (out.next == AfterAnswer::NextQuestion)
        showQuestion(m_run.nowNum + 1);
    else if (out.next == AfterAnswer::LastQuestion)
        alert2(m_ctx, QStringLiteral("已經是最後一題了"));
}

void QuizScene::drawMarks(const AnswerMarks &marks)
{
    const bool dark = m_ctx.g.darkMode();
    const Color green = dark ? Color::rgb255(36, 84, 54) : Color::rgb255(214, 243, 214);
    const Color red = dark ? Color::rgb255(96, 40, 46) : Color::rgb255(255, 222, 222);
    const double r = this->r();
    for (const OptionRow &row : m_rows) {
        if (!row.marks || !row.tint)
            continue;
        removeChildren(row.marks);
        const std::size_t i = std::size_t(row.index - 1);
        if (!marks.answered || i >= marks.options.size())
            continue;
        const OptionMark om = marks.options[i];
        if (om.chosen && om.mark != Mark::None) {
            row.tint->setFillColor(om.mark == Mark::Right ? green : red);
            row.tint->setAlpha(1);
        }
        if (om.mark == Mark::None)
            continue;
        const bool right = om.mark == Mark::Right;
        Image *img = Image::create(row.marks,
                                   right ? QStringLiteral(":/images/right.png")
                                         : QStringLiteral(":/images/wrong.png"),
                                   row.labelX, row.centreY, kMarkSize, kMarkSize * r);
        if (img)
            img->setObjectName(right ? QStringLiteral("rightMark") : QStringLiteral("wrongMark"));
    }
}

void QuizScene::revealWrittenAnswer()
{
    if (!m_writtenGroup)
        return;
    m_revealed = true;
    if (m_middleTool && m_middleTool->label() == QStringLiteral("顯示答案")) {
        m_middleTool->removeSelf();
        m_middleTool = nullptr;
    }
    showExplanationButton();
    m_writtenGroup->setVisible(true);

    const Reply &reply = m_run.repliedOptions[std::size_t(m_run.nowNum - 1)];
    const int *chosen = std::get_if<int>(&reply);
    const bool dark = m_ctx.g.darkMode();
    const Color neutral = dark ? Color::rgb255(58, 63, 80) : Color::grey(0.86);
    const Color theme = dark ? Color::rgb255(52, 84, 128) : themeColor();
    int which = 1;
    for (Button *b : {m_remember.data(), m_forget.data()}) {
        if (b) {
            const bool picked = chosen && *chosen == which;
            const Color fill = picked ? theme : neutral;
            b->setFillColor(fill, {fill.r, fill.g, fill.b, 0.6});
            const Color label = picked || dark ? Color::grey(1) : Color::grey(0.2);
            b->setLabelColor(label, {label.r, label.g, label.b, 0.6});
            b->setEnabled(!chosen);
            b->setAlpha(chosen && !picked ? 0.4 : 1);
        }
        ++which;
    }
    finishContent();
}

void QuizScene::gradeWrittenAnswer(bool remembered)
{
    const bool booked = bookWrittenAnswer(
        m_run, handOver(), m_ctx.store,
        [this](const QString &N, int change) { return addStarChange(N, change); }, remembered);
    if (!booked)
        return;
    mirrorRun();
    revealWrittenAnswer();
}

bool QuizScene::hasExplanation() const
{
    return vastelo::hasExplanation(question(),
                                   [](const QString &path) { return Image::exists(path); });
}

void QuizScene::showExplanationButton()
{
    if (!hasExplanation() || m_run.size() == 0)
        return;
    if (m_middleTool && m_middleTool->label() == QStringLiteral("解析"))
        return;
    if (m_middleTool && m_middleTool->label() == QStringLiteral("顯示答案"))
        return; // the written answer is not revealed yet
    if (m_explanationGroup && !m_explanationGroup->isRemoved())
        return; // already open
    m_middleTool = toolButton(160, QStringLiteral("解析"), 13, [this] { openExplanation(); });
    if (m_questionNumber)
        m_questionNumber->setVisible(false); // the button covers it
}

void QuizScene::openExplanation()
{
    const Question &q = question();
    const std::size_t i = std::size_t(m_run.nowNum - 1);
    const double y = m_revealed ? m_writtenEnd : m_contentEnd;
    const auto shown = questionTools::showExplanation(m_ctx, q, m_run.optionOrder[i], m_labelSize,
                                                      m_scroll->content(), y);
    if (!shown)
        return;
    shown->group->setObjectName(QStringLiteral("explanation"));
    m_explanationGroup = shown->group;
    m_explanationRoom = shown->end;
    finishContent();
    if (m_middleTool && m_middleTool->label() == QStringLiteral("解析")) {
        m_middleTool->removeSelf();
        m_middleTool = nullptr;
    }
    if (m_questionNumber)
        m_questionNumber->setVisible(true);
    m_run.explanationShown[i] = true;
}

} // namespace vastelo
