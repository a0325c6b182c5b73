/*
 * Draws the question editor from one EditorState and moves it from question to question. build()
 * passes the shared quiz id, quiz and question number to myQuiz::openEditor, writes back what
 * comes out, then draws everything into a fresh root group. A move changes the shared number and
 * calls reload(), which drops that group and builds again, so no drawn object is updated in place.
 * The title, the tabs and the two bottom buttons act only while overlayOpen() is false.
 */
#include "scenes/addQuestion.h"

#include "lib/alert.h"
#include "lib/btn.h"
#include "lib/store.h"
#include "lib/topBar.h"
#include "platform/clock.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "scenes/cardPanel.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcAddQuestion, "vastelo.addQuestion")

namespace vastelo {

using namespace platform;

namespace {
const Color kDarkBackground = Color::rgb255(25, 28, 40);
constexpr double kPencilSize = 14;
constexpr double kTitleButtonWidth = 220;
} // namespace

AddQuestionScene::AddQuestionScene(Context &ctx) : m_ctx(ctx) {}

std::unique_ptr<Scene> makeAddQuestionScene(Context &ctx)
{
    return std::make_unique<AddQuestionScene>(ctx);
}

void AddQuestionScene::create()
{
    // goBack() reads this value. reload() sets it too, because a rebuild does not pass through
    // create().
    m_ctx.g.previousPage = QStringLiteral("level1");
}

void AddQuestionScene::willShow()
{
    build();
}

void AddQuestionScene::didShow()
{
    // The scene left behind is removed only once this one is on screen. The name check keeps the
    // editor from removing itself.
    const QString previous = composer().previousName();
    if (!previous.isEmpty() && previous != name())
        composer().removeScene(previous);
}

void AddQuestionScene::willHide()
{
    // The input is created through m_ctx.native, not as a child of m_root, so it is closed
    // explicitly when the scene goes.
    closeInput();
}

void AddQuestionScene::reload()
{
    closeInput();
    // Reloads come from touch handlers of what is being replaced: take it off the stage now
    // and let it be freed once the handler has returned.
    if (m_root)
        m_root->removeSelf();
    m_root = nullptr;
    m_ctx.g.previousPage = QStringLiteral("level1");
    build();
}

void AddQuestionScene::closeInput()
{
    // The QPointer is null when no input has been opened or when the last one has been destroyed,
    // so calling this twice does no harm.
    if (!m_input)
        return;
    // Focus is given up before the input goes, and only if this input holds it, so another input's
    // focus is left alone.
    if (m_ctx.native.keyboardFocus() == m_input)
        m_ctx.native.setKeyboardFocus(nullptr);
    m_input->remove();
    m_input = nullptr;
}

void AddQuestionScene::build()
{
    Globals &g = m_ctx.g;
    // The state returned may differ from the values passed in, so all three are written back
    // below. The drawing code indexes the quiz with nowNum - 1 unchecked and so relies on a number
    // from 1 to the quiz's size.
    m_state = myQuiz::openEditor(m_ctx.store, g.addQuestionPath, g.quizArray, g.nowNum,
                                 m_ctx.clock.unixTime());
    g.addQuestionPath = m_state.id;
    g.quizArray = m_state.quiz;
    g.nowNum = m_state.nowNum;

    // The draw methods add to this group, so it must exist first. The background follows at once
    // to lie beneath the rest.
    m_root = new Group(view());
    auto *bg = new Rect(m_root, 160, 240, 320, 480);
    bg->setFillColor(g.darkMode() ? kDarkBackground : Color{1, 1, 1, 1});
    drawTopBar();
    // drawBottomBar() sets m_contentBottom and drawTabs() sets m_contentTop; drawQuestion() needs
    // both and must come after them.
    drawBottomBar();
    drawTabs();
    drawQuestion();
    backBtn(
        m_ctx, [this] { goBack(); }, m_root);
}

QString AddQuestionScene::title()
{
    // The state carries the id but no title, so the list is read from the store each time. That is
    // how a new name appears after a reload.
    std::vector<myQuiz::QuizEntry> list = myQuiz::loadList(m_ctx.store);
    const myQuiz::QuizEntry *e = myQuiz::findEntry(list, m_state.id);
    return e ? e->title : myQuiz::kUntitled;
}

void AddQuestionScene::drawTopBar()
{
    const Globals &g = m_ctx.g;
    addTopBar(g, title(), 160, m_root);
    const double y = g.topBgY0 + g.topBgY / 2;
    DisplayObject *titleText = nullptr;
    // The title's text object is looked up by name to learn its width. A title 80 wide ends at 160
    // + 40 = 200, which puts the pencil's centre at 200 + 4 + 7 = 211.
    for (DisplayObject *o : m_root->children()) {
        if (o->objectName() == QStringLiteral("topBarTitle"))
            titleText = o;
    }
    const double titleRight = titleText ? 160 + titleText->width() / 2 : 160;
    if (Image *pencil =
            Image::create(m_root, QStringLiteral(":/images/edit1.png"),
                          titleRight + 4 + kPencilSize / 2, y, kPencilSize, kPencilSize)) {
        pencil->setAlpha(0.55);
        pencil->setObjectName(QStringLiteral("titlePencil"));
    }
    ButtonOptions o;
    o.look = ButtonOptions::Look::Invisible;
    o.width = kTitleButtonWidth;
    o.height = g.topBgY;
    o.fillOver = {1, 1, 1, 0.12};
    o.onRelease = [this](const TouchEvent &) {
        if (!overlayOpen())
            openRetitle();
    };
    new Button(m_root, 160, y, o);

    auto *counter = new Text(
        m_root, QString::number(m_state.nowNum) + u'/' + QString::number(m_state.quiz.size()), 314,
        y, TextOptions{Font::Sans, 14, 0, TextAlign::Right});
    // Anchored at its right edge, a counter such as "3/12" grows to the left and stays on screen.
    counter->setAnchor(1, 0.5);
    counter->setColor({1, 1, 1, 1});
    counter->setObjectName(QStringLiteral("questionCounter"));
}

void AddQuestionScene::drawBottomBar()
{
    const Globals &g = m_ctx.g;
    const double r = m_ctx.stage.metrics().aspectFactor;
    // The bar shrinks with the aspect factor but never exceeds 48: a factor of 0.8 gives 38.4, a
    // factor of 1.2 still gives 48.
    const double barHeight = std::min(48 * r, 48.0);
    const double bottom = 480 - g.bottomHeight;
    const double y = bottom - barHeight / 2;
    m_contentBottom = bottom - barHeight;
    // The rectangle also fills the strip below the buttons. With a bottomHeight of 20 and a bar of
    // 48 it is 68 high around 446, from 412 down to 480.
    auto *bar = new Rect(m_root, 160, 480 - (g.bottomHeight + barHeight) / 2, 320,
                         g.bottomHeight + barHeight);
    bar->setFillColor(g.darkMode() ? Color::rgb255(33, 37, 52) : Color::grey(0.95));
    bar->setHitTestable(true);
    bar->onTouch([](const TouchEvent &) { return true; });

    auto button = [&](double x, const QString &label, const QString &name,
                      std::function<void()> act) {
        ButtonOptions o = panelButton(g, label, 92, barHeight - 12,
                                      TextOptions{Font::SansBold, 15, 0, TextAlign::Center});
        o.onRelease = [this, act](const TouchEvent &) {
            if (!overlayOpen())
                act();
        };
        (new Button(m_root, x, y, o))->setObjectName(name);
    };
    button(56, QStringLiteral("上一題"), QStringLiteral("previousButton"), [this] { previous(); });
    button(320 - 56, QStringLiteral("下一題"), QStringLiteral("nextButton"), [this] { next(); });
    const Question &q = m_state.quiz[std::size_t(m_state.nowNum - 1)];
    auto *id = new Text(m_root, q.N, 160, y, TextOptions{Font::Sans, 10, 0, TextAlign::Center});
    id->setColor(g.darkMode() ? Color::grey(0.75) : Color::grey(0.35));
    id->setObjectName(QStringLiteral("questionId"));
}

bool AddQuestionScene::overlayOpen() const
{
    // A form group that still exists but has been taken off the stage counts as closed.
    return m_ctx.g.formGroup && !m_ctx.g.formGroup->isRemoved();
}

void AddQuestionScene::previous()
{
    if (m_state.nowNum <= 1) {
        alert2(m_ctx, QStringLiteral("已經是第一題了"));
        return;
    }
    m_ctx.g.nowNum = m_state.nowNum - 1;
    reload();
}

void AddQuestionScene::next()
{
    // The step is judged before anything changes, so a refused move leaves the quiz and the number
    // as they were.
    switch (myQuiz::nextStep(m_state.quiz, m_state.nowNum)) {
    case myQuiz::NextStep::AtLimit:
        alert2(m_ctx, QStringLiteral("已達題數上限"));
        return;
    case myQuiz::NextStep::Incomplete:
        alert2(m_ctx, QStringLiteral("此題尚未製作完成"));
        return;
    case myQuiz::NextStep::Move:
        break;
    }
    const std::size_t before = m_state.quiz.size();
    m_ctx.g.nowNum = myQuiz::moveNext(m_state.quiz, m_state.id, m_state.nowNum);
    // Only a changed question count is saved here; moving between existing questions writes
    // nothing to the store.
    if (m_state.quiz.size() != before)
        myQuiz::saveQuiz(m_ctx.store, m_state.id, m_state.quiz);
    // build() starts from the shared quiz, so it must hold the changed copy before the reload.
    m_ctx.g.quizArray = m_state.quiz;
    reload();
}

void AddQuestionScene::goBack()
{
    composer().gotoScene(m_ctx.g.previousPage.value_or(QStringLiteral("level1")));
}

} // namespace vastelo
