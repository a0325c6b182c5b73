// Moving between questions: the bottom bar, the jumps, the swipes in the content, the end
// prompt and the back button.

#include "lib/alert.h"
#include "lib/store.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "scenes/quiz.h"

namespace vastelo {

using namespace platform;

namespace {
constexpr double kDimmed = 0.4;
const QString kPromptTitle = QStringLiteral("提示");
const QString kEndPrompt = QStringLiteral("是否要結束測驗?");
} // namespace

void QuizScene::move(quizRules::Move m)
{
    if (m_run.size() == 0)
        return;
    using K = quizRules::MoveResult::Kind;
    const quizRules::MoveResult res = quizRules::resolveMove(m, m_run.nowNum, m_run.size());
    switch (res.kind) {
    case K::Show:
        showQuestion(res.position);
        break;
    case K::FirstNotice:
        alert2(m_ctx, QStringLiteral("已經是第一題了"));
        break;
    case K::LastNotice:
        alert2(m_ctx, QStringLiteral("已經是最後一題了"));
        break;
    case K::EndPrompt:
        askToEnd();
        break;
    case K::Nothing:
        break;
    }
}

void QuizScene::askToEnd()
{
    m_prompt = roundedAlert(m_ctx, kPromptTitle, kEndPrompt, view(),
                            [this] { composer().gotoScene(QStringLiteral("gameover")); });
}

void QuizScene::leaveByBackButton()
{
    m_prompt = roundedAlert(m_ctx, kPromptTitle, kEndPrompt, view(), [this] {
        if (m_ctx.stage.profile() == Profile::Win) {
            m_ctx.g.LLLLL = QJsonObject();
            m_ctx.store.saveJsonTable(QJsonValue(QJsonObject()), QStringLiteral("LLLLL.json"));
        }
        composer().gotoScene(m_ctx.g.previousPage.value_or(QStringLiteral("level1")));
    });
}

void QuizScene::updateNavButtons()
{
    const quizRules::NavDimming dim = quizRules::navDimming(m_run.nowNum, m_run.size());
    if (m_prevButton)
        m_prevButton->setAlpha(dim.previous ? kDimmed : 1);
    if (m_nextButton)
        m_nextButton->setAlpha(dim.next ? kDimmed : 1);
}

bool QuizScene::onDesktopKey(int key)
{
    const Globals &g = m_ctx.g;
    // An overlay of the question (picture, report form, search, web view, note editor) has the
    // screen: the keys would act behind it.
    if (g.formGroup || g.webGroup || g.notebookGroup || m_run.size() == 0)
        return false;
    if (m_prompt && !m_prompt->isRemoved())
        return false; // "是否要結束測驗?" waits for its answer
    const std::optional<quizRules::DesktopKey> k = quizRules::desktopKey(key);
    if (!k)
        return false;
    using K = quizRules::DesktopKey::Kind;
    switch (k->kind) {
    case K::Move:
        move(k->move);
        return true;
    case K::Option:
        if (k->option < 1 || std::size_t(k->option) > m_rows.size())
            return false;
        onOptionReleased(m_rows[std::size_t(k->option - 1)].index);
        return true;
    case K::Submit:
        if (!m_submit)
            return false;
        submitSelection();
        return true;
    }
    return false;
}

bool QuizScene::overlayBlocksBar() const
{
    const Group *overlay = m_ctx.g.formGroup;
    if (!overlay || overlay->isRemoved() || !overlay->isVisible())
        return false;
    // The search page can be moved out of view and kept; then it blocks nothing.
    return overlay->contentBounds().intersects(QRectF(0, 0, 320, 480));
}

void QuizScene::onContentTouch(const TouchEvent &e)
{
    switch (e.phase) {
    case TouchPhase::Began:
        m_swipe.begin(e.xStart, e.yStart, e.time);
        break;
    case TouchPhase::Moved:
        switch (m_swipe.move(e.x, e.y, e.time)) {
        case quizRules::Swipe::Leftwards:
            move(quizRules::Move::SwipeNext);
            break;
        case quizRules::Swipe::Rightwards:
            move(quizRules::Move::SwipePrevious);
            break;
        case quizRules::Swipe::None:
            break;
        }
        break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        m_swipe.end();
        break;
    }
}

} // namespace vastelo
