#include "scenes/quiz.h"

#include "lib/btn.h"
#include "lib/launchQuiz.h"
#include "lib/store.h"
#include "lib/topBar.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcQuiz, "vastelo.quiz")

namespace vastelo {

using namespace platform;

namespace {
const QString kChapterList = QStringLiteral("level1");
constexpr double kTitleSize = 14;
constexpr double kCounterRight = 312;
} // namespace

QuizScene::QuizScene(Context &ctx) : m_ctx(ctx), m_swipe(ctx.stage.profile() == Profile::Android)
{}

void QuizScene::willShow()
{
    m_ctx.g.previousPage = kChapterList;
    // The screen is built anew on every visit.
    view()->clear();
    m_rows.clear();
    m_selection.clear();
    m_shownAny = false;
    m_shownPassage.reset();
    m_labelSize =
        quizRules::labelSizeFromKey(m_ctx.store.readKeyNumber(QStringLiteral("quizLabelSize")));
    m_englishBook = quizRules::isEnglishBook(m_ctx.g.select0, m_ctx.g.select1);
    m_sharedPictures = loadSharedPictures();
    // The chapter list empties quizArray on every build, so "繼 續 測 驗" arrives without a set:
    // a resumed run takes it from its files.
    if (!m_ctx.g.quizArray.empty() || m_ctx.g.continueQuizMode)
        startRun();
    if (m_ctx.g.quizArray.empty()) {
        // Nothing to ask (a saved run that could not be continued): rather than a screen of
        // no questions, back to the chapter list, where the row starts a fresh quiz.
        qCWarning(lcQuiz) << "entered without questions; back to" << kChapterList;
        m_run = QuizRun{};
        m_ctx.g.continueQuizMode = false;
        buildFrame();
        composer().gotoScene(kChapterList);
        return;
    }
    buildFrame();
    showQuestion(m_run.nowNum);
}

void QuizScene::didShow()
{
    const QString previous = composer().previousName();
    if (!previous.isEmpty() && previous != name())
        composer().removeScene(previous);
    // The desktop build is a proofreading tool: its keyboard moves and answers.
    if (m_ctx.stage.profile() == Profile::Win)
        m_ctx.native.setShortcutHandler([this](int key) { return onDesktopKey(key); });
}

void QuizScene::willHide()
{
    m_ctx.native.setShortcutHandler({});
    m_ctx.g.formGroup = nullptr;
}

QuizHandOver QuizScene::handOver()
{
    Globals &g = m_ctx.g;
    return QuizHandOver{g.quizArray,           g.select0,          g.select1,
                        g.select2Title,        g.continueQuizMode, g.gameoverStarCount,
                        g.gameoverStarCountAll};
}

void QuizScene::mirrorRun()
{
    Globals &g = m_ctx.g;
    g.rightNum = m_run.rightNum;
    g.wrongNum = m_run.wrongNum;
    g.addStar = m_run.addStar;
    g.wrongQuizArray = m_run.wrongQuizArray;
    g.quizStartTime = double(m_run.quizStartTime);
}

void QuizScene::startRun()
{
    Globals &g = m_ctx.g;
    std::optional<int> desktopNowNum;
    // Only the chapter list's resume of the quiz left open at exit takes the record's position.
    if (m_ctx.stage.profile() == Profile::Win && g.desktopResumeLaunch && g.LLLLL) {
        const QJsonValue v = g.LLLLL->value(QStringLiteral("nowNum"));
        if (v.isDouble())
            desktopNowNum = int(v.toDouble());
        // The record has done its work: a retry or another chapter starts at the top.
        g.LLLLL = QJsonObject();
    }
    g.desktopResumeLaunch = false;
    m_ctx.clock.seed(std::uint32_t(m_ctx.clock.unixTime()));
    const RandomInt random = clockRandom(m_ctx.clock);
    const ShuffleFn shuffle = [random](std::vector<int> &order) { shuffleTable(order, random); };
    const auto seconds = qint64(std::floor(m_ctx.clock.now() / 1000));
    const RunStart how =
        vastelo::startRun(m_run, handOver(), m_ctx.store, seconds, shuffle, desktopNowNum);
    if (how == RunStart::ResumeDropped)
        qCWarning(lcQuiz) << "the saved quiz could not be continued; a new run started";
    mirrorRun();
}

double QuizScene::r() const
{
    return m_ctx.stage.metrics().aspectFactor;
}

double QuizScene::stripTop() const
{
    return m_ctx.g.topBgY0 + m_ctx.g.topBgY;
}

double QuizScene::stripHeight() const
{
    return 25 * r();
}

double QuizScene::bottomBarHeight() const
{
    return (m_ctx.stage.profile() == Profile::Android ? 40 : 39) * r();
}

Color QuizScene::textColor() const
{
    return m_ctx.g.darkMode() ? Color::grey(0.9) : Color::grey(0.1);
}

Color QuizScene::themeColor() const
{
    return {m_ctx.g.rgb1, m_ctx.g.rgb2, m_ctx.g.rgb3, 1};
}

const Question &QuizScene::question() const
{
    return m_ctx.g.quizArray[std::size_t(m_run.nowNum - 1)];
}

void QuizScene::buildFrame()
{
    Group *v = view();
    const bool dark = m_ctx.g.darkMode();
    auto *background = new Rect(v, 160, 240, 320, 480);
    background->setFillColor(dark ? Color::rgb255(25, 28, 40) : Color::grey(1));

    const double top = stripTop() + stripHeight();
    const double bottom = 480 - m_ctx.g.bottomHeight - bottomBarHeight();
    ScrollViewOptions so;
    so.top = top;
    so.height = std::max(0.0, bottom - top);
    so.listener = [this](const TouchEvent &e) { onContentTouch(e); };
    m_scroll = new ScrollView(v, so);
    m_scroll->setObjectName(QStringLiteral("quizContent"));

    // The strip's band; its items are rebuilt with each question.
    auto *strip = new Rect(v, 160, stripTop() + stripHeight() / 2, 320, stripHeight());
    const Color theme = themeColor();
    strip->setFillColor(dark ? Color::rgb255(45, 56, 78)
                             : Color{1 - 0.18 * (1 - theme.r), 1 - 0.18 * (1 - theme.g),
                                     1 - 0.18 * (1 - theme.b), 1});
    m_stripItems = new Group(v);

    buildTopBar();
    buildBottomBar();
}

void QuizScene::buildTopBar()
{
    Globals &g = m_ctx.g;
    Group *v = view();
    addTopBar(g, QString(), 160, v);
    backBtn(
        m_ctx, [this] { leaveByBackButton(); }, v);

    // The counter, right-aligned, is widest at the last position: the title keeps its gap
    // to that width, so that it never touches the counter on any question.
    m_counter = new Text(v, quizRules::counterText(m_run.size(), m_run.size()), kCounterRight,
                         g.topBgY0 + g.topBgY / 2,
                         TextOptions{Font::Sans, kTitleSize, 0, TextAlign::Right});
    m_counter->setAnchor(1, 0.5);
    m_counter->setColor(Color::grey(1));
    m_counter->setObjectName(QStringLiteral("quizCounter"));
    const double titleWidth = quizRules::titleWidthBeside(kCounterRight - m_counter->width());
    m_counter->setText(quizRules::counterText(m_run.nowNum, m_run.size()));

    QString title = quizRules::quizTitle(g.select0, g.select1, g.select2Title);
    if (m_ctx.stage.profile() == Profile::Win)
        title = quizRules::withExplanationCount(title, g.quizArray);
    auto *text = new Text(v, title, 160, g.topBgY0 + g.topBgY / 2,
                          TextOptions{Font::Sans, kTitleSize, 0, TextAlign::Center});
    const quizRules::FittedTitle fitted = quizRules::fitQuizTitle(
        title,
        [text](const QString &t, double size) {
            text->setText(t);
            text->setFontSize(size);
            return text->width();
        },
        titleWidth);
    text->setText(fitted.text);
    text->setFontSize(fitted.size);
    text->setColor(Color::grey(1));
    text->setObjectName(QStringLiteral("quizTitle"));
}

void QuizScene::buildBottomBar()
{
    Group *v = view();
    const bool dark = m_ctx.g.darkMode();
    const double h = bottomBarHeight();
    const double y = 480 - m_ctx.g.bottomHeight - h / 2;
    auto *bar =
        new Rect(v, 160, 480 - m_ctx.g.bottomHeight / 2 - h / 2, 320, h + m_ctx.g.bottomHeight);
    bar->setFillColor(dark ? Color::rgb255(32, 36, 50) : Color::grey(0.96));
    auto *edge = new Line(v, 0, y - h / 2, 320, y - h / 2);
    edge->setStrokeColor(Color::grey(dark ? 0.3 : 0.82));
    edge->setStrokeWidth(0.6);

    const bool desktop = m_ctx.stage.profile() == Profile::Win;
    auto button = [&](double x, const QString &label, bool theme, std::function<void()> act) {
        ButtonOptions o;
        o.look = ButtonOptions::Look::RoundedRect;
        o.width = 98;
        o.height = h - 9 * r();
        o.cornerRadius = 7;
        o.label = label;
        o.labelOptions = TextOptions{Font::SansBold, 15, 0, TextAlign::Center};
        const Color themeFill = dark ? Color::rgb255(52, 84, 128) : themeColor();
        o.fill = theme ? themeFill : (dark ? Color::rgb255(58, 63, 80) : Color::grey(0.86));
        o.fillOver = theme ? Color{themeFill.r, themeFill.g, themeFill.b, 0.6}
                           : (dark ? Color::rgb255(45, 49, 62) : Color::grey(0.76));
        o.labelColor = theme || dark ? Color::grey(1) : Color::grey(0.2);
        o.labelColorOver = Color{o.labelColor.r, o.labelColor.g, o.labelColor.b, 0.6};
        o.onRelease = [this, act](const TouchEvent &) {
            if (!overlayBlocksBar())
                act();
        };
        return new Button(v, x, y, o);
    };
    using quizRules::Move;
    m_prevButton =
        desktop ? button(56, QStringLiteral("上20題"), true, [this] { move(Move::Previous20); })
                : button(56, QStringLiteral("上一題"), true, [this] { move(Move::Previous); });
    button(160, QStringLiteral("結束測驗"), false, [this] { askToEnd(); });
    m_nextButton =
        desktop ? button(264, QStringLiteral("下20題"), true, [this] { move(Move::Next20); })
                : button(264, QStringLiteral("下一題"), true, [this] { move(Move::Next); });
}

} // namespace vastelo
