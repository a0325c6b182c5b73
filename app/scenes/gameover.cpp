#include "scenes/gameover.h"

#include "lib/quizRun.h"
#include "lib/scoring.h"
#include "lib/starRow.h"
#include "lib/store.h"
#include "lib/topBar.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

namespace vastelo {

using namespace platform;

namespace {

const QString kChapterList = QStringLiteral("level1");
const QString kQuiz = QStringLiteral("quiz");

constexpr double kBandHeight = 160;
constexpr double kRingSize = 128;
constexpr double kBarLeft = 106;
constexpr double kBarWidth = 135;
constexpr double kBarHeight = 8;
constexpr double kIconX = 80;
constexpr double kIconSize = 20;
constexpr double kButtonWidth = 86;

const Color kRightBlue = Color::rgb255(90, 170, 240);
const Color kWrongRed = Color::rgb255(238, 108, 108);
const Color kStarGold = Color::rgb255(255, 196, 38);
const Color kLossRed = Color::rgb255(236, 84, 122);
const Color kDarkBand = Color::rgb255(37, 53, 78);
const Color kDarkPanel = Color::rgb255(37, 42, 58);
const Color kDarkTheme = Color::rgb255(52, 84, 128);

/// The first star style is drawn white so that it can be shown in the star gold.
const QString kFirstStar = QStringLiteral(":/images/star1.png");

} // namespace

GameoverScene::GameoverScene(Context &ctx) : m_ctx(ctx) {}

double GameoverScene::r() const
{
    return m_ctx.stage.metrics().aspectFactor;
}

double GameoverScene::bandTop() const
{
    return m_ctx.g.topBgY0 + m_ctx.g.topBgY;
}

Color GameoverScene::textColor() const
{
    return m_ctx.g.darkMode() ? Color::grey(0.9) : Color::grey(0.2);
}

Color GameoverScene::themeColor() const
{
    return m_ctx.g.darkMode() ? kDarkTheme : Color{m_ctx.g.rgb1, m_ctx.g.rgb2, m_ctx.g.rgb3, 1};
}

void GameoverScene::willShow()
{
    Globals &g = m_ctx.g;
    g.previousPage = kChapterList;
    // The screen is built anew on every visit, and a visit closes the run it shows.
    view()->clear();
    m_stars.reset();
    m_score = rightShare(g.rightNum, g.wrongNum);
    {
        // The run's record and its closed resume files go together: never one without the other.
        StoreAction action(m_ctx.store);
        closeRun(g.continueQuizMode, m_ctx.store);
        recordResult(m_ctx.store, g.select0, g.select1, results::shownSetName(g), g.rightNum,
                     g.wrongNum, m_ctx.clock.localDateTime());
    }

    auto *background = new Rect(view(), 160, 240, 320, 480);
    background->setFillColor(g.darkMode() ? Color::rgb255(25, 28, 40) : Color::grey(1));
    addTopBar(g, results::resultsTitle(results::shownSetName(g), g.select1), 160, view());
    buildBand();
    buildPanel();
    startStarCount();
}

void GameoverScene::didShow()
{
    const QString previous = composer().previousName();
    if (!previous.isEmpty() && previous != name())
        composer().removeScene(previous);
}

void GameoverScene::willHide()
{
    m_ctx.clock.cancel(m_starDelay);
    m_ctx.clock.cancel(m_starSteps);
    m_starDelay = m_starSteps = 0;
}

void GameoverScene::buildBand()
{
    const Globals &g = m_ctx.g;
    Group *v = view();
    const double top = bandTop();
    auto *band = new Rect(v, 160, top + kBandHeight * r() / 2, 320, kBandHeight * r());
    band->setFillColor(g.darkMode() ? kDarkBand : themeColor());

    const QString taken =
        timeTakenText(results::runningSeconds(m_ctx.clock.now()), qint64(g.quizStartTime));
    auto *time = new Text(v, QStringLiteral("測驗時間  ") + taken, 160, top + 16 * r(),
                          TextOptions{Font::Sans, 14, 0, TextAlign::Center});
    time->setColor(Color::grey(1, 0.95));
    time->setObjectName(QStringLiteral("gameoverTime"));

    const double ringY = top + 92 * r();
    Image::create(v, QStringLiteral(":/images/gameoverCircle.png"), 160, ringY, kRingSize,
                  kRingSize * r());
    Image::create(v, QStringLiteral(":/images/gameoverScore.png"), 160, ringY - 33 * r(), 52,
                  13 * r());
    // The number and its unit are centred together in the ring.
    auto *score = new Text(v, QString::number(m_score), 160, ringY + 5 * r(),
                           TextOptions{Font::SansBold, 43, 0, TextAlign::Center});
    score->setColor(Color::grey(1));
    score->setObjectName(QStringLiteral("gameoverScore"));
    constexpr double kUnitSize = 15, kUnitGap = 2;
    const double left = 160 - (score->width() + kUnitGap + kUnitSize) / 2;
    score->setX(left + score->width() / 2);
    Image::create(v, QStringLiteral(":/images/gameoverPoint.png"),
                  left + score->width() + kUnitGap + kUnitSize / 2, ringY + 16 * r(), kUnitSize,
                  kUnitSize * r());
}

void GameoverScene::buildPanel()
{
    const Globals &g = m_ctx.g;
    Group *v = view();
    // The panel overlaps the band a little, as a card laid on it.
    const double panelTop = bandTop() + (kBandHeight - 10) * r();
    if (Image *panel = Image::create(v, QStringLiteral(":/images/gameoverPanel.png"), 160,
                                     panelTop + 135 * r(), 300, 270 * r())) {
        if (g.darkMode())
            panel->setTint(kDarkPanel);
    }
    const double cardTop = panelTop + 3 * r();

    auto *message = new Text(v, praise(m_score), 160, cardTop + 34 * r(),
                             TextOptions{Font::SansBold, 20, 0, TextAlign::Center});
    message->setColor(g.darkMode() ? Color::rgb255(150, 190, 240) : themeColor());
    message->setObjectName(QStringLiteral("gameoverPraise"));

    const double n = double(g.quizArray.size());
    addCountRow(cardTop + 82 * r(), QStringLiteral(":/images/circled2.png"), kRightBlue,
                g.rightNum, results::barFill(g.rightNum, n), kRightBlue, QStringLiteral("right"));
    addCountRow(cardTop + 128 * r(), QStringLiteral(":/images/wrong2.png"), kWrongRed, g.wrongNum,
                results::barFill(g.wrongNum, n), kWrongRed, QStringLiteral("wrong"));
    addStarRow(cardTop + 174 * r());
    buildButtons(cardTop + 227 * r());
}

void GameoverScene::addCountRow(double y, const QString &icon, Color iconTint, int count,
                                double fill, Color barColor, const QString &name)
{
    Group *v = view();
    const bool dark = m_ctx.g.darkMode();
    if (Image *img = Image::create(v, icon, kIconX, y, kIconSize, kIconSize * r()))
        img->setTint(iconTint);
    auto *number = new Text(v, QString::number(count), kBarLeft + kBarWidth, y - 8 * r(),
                            TextOptions{Font::SansBold, 15, 0, TextAlign::Right});
    number->setAnchor(1, 0.5);
    number->setColor(textColor());
    number->setObjectName(name + QStringLiteral("Count"));

    const double barY = y + 7 * r();
    auto *back = new RoundedRect(v, kBarLeft, barY, kBarWidth, kBarHeight * r(), 4);
    back->setAnchor(0, 0.5);
    back->setFillColor(dark ? Color::rgb255(58, 63, 80) : Color::grey(0.9));
    auto *bar = new RoundedRect(v, kBarLeft, barY, kBarWidth * fill, kBarHeight * r(), 4);
    bar->setAnchor(0, 0.5);
    bar->setFillColor(barColor);
    bar->setVisible(fill > 0);
    bar->setObjectName(name + QStringLiteral("Bar"));
}

void GameoverScene::addStarRow(double y)
{
    Group *v = view();
    const Globals &g = m_ctx.g;
    const QString picture = StarRow::starPicture(m_ctx);
    if (Image *star = Image::create(v, picture, kIconX, y, kIconSize + 2, (kIconSize + 2) * r()))
        if (picture == kFirstStar)
            star->setTint(kStarGold);

    auto *change = new Text(v, results::starChangeText(g.addStar), kBarLeft, y - 8 * r(),
                            TextOptions{Font::SansBold, 15, 0, TextAlign::Left});
    change->setAnchor(0, 0.5);
    change->setColor(g.addStar < 0 ? kLossRed : kStarGold);
    change->setObjectName(QStringLiteral("starChange"));

    m_starCount = new Text(v, QString(), kBarLeft + kBarWidth, y - 8 * r(),
                           TextOptions{Font::Sans, 13.5, 0, TextAlign::Right});
    m_starCount->setAnchor(1, 0.5);
    m_starCount->setColor(textColor());
    m_starCount->setObjectName(QStringLiteral("starCount"));

    const double barY = y + 7 * r();
    auto *back = new RoundedRect(v, kBarLeft, barY, kBarWidth, kBarHeight * r(), 4);
    back->setAnchor(0, 0.5);
    back->setFillColor(g.darkMode() ? Color::rgb255(58, 63, 80) : Color::grey(0.9));
    m_starBar = new RoundedRect(v, kBarLeft, barY, 0, kBarHeight * r(), 4);
    m_starBar->setAnchor(0, 0.5);
    m_starBar->setFillColor(kStarGold);
    m_starBar->setObjectName(QStringLiteral("starBar"));
}

Button *GameoverScene::addButton(double x, double y, const QString &label, bool theme)
{
    const bool dark = m_ctx.g.darkMode();
    ButtonOptions o;
    o.look = ButtonOptions::Look::RoundedRect;
    o.width = kButtonWidth;
    o.height = 34 * r();
    o.cornerRadius = 7;
    o.label = label;
    o.labelOptions = TextOptions{Font::SansBold, 15, 0, TextAlign::Center};
    const Color themeFill = themeColor();
    o.fill = theme ? themeFill : (dark ? Color::rgb255(58, 63, 80) : Color::grey(0.86));
    o.fillOver = theme ? Color{themeFill.r, themeFill.g, themeFill.b, 0.6}
                       : (dark ? Color::rgb255(45, 49, 62) : Color::grey(0.76));
    o.labelColor = theme || dark ? Color::grey(1) : Color::grey(0.2);
    o.labelColorOver = Color{o.labelColor.r, o.labelColor.g, o.labelColor.b, 0.6};
    return new Button(view(), x, y, o);
}

void GameoverScene::buildButtons(double y)
{
    Button *back = addButton(68, y, QStringLiteral("返 回"), true);
    back->setOnRelease([this](const TouchEvent &) {
        composer().gotoScene(m_ctx.g.previousPage.value_or(kChapterList));
    });

    Button *review = addButton(160, y, QStringLiteral("錯誤複習"), false);
    if (m_ctx.g.wrongQuizArray.empty()) {
        // Nothing to review: the button stays in its place, dimmed, and takes no touch.
        review->setEnabled(false);
        review->shape()->setAlpha(0.3);
        review->labelText()->setAlpha(0.4);
    } else {
        review->setOnRelease([this](const TouchEvent &) { reviewWrongAnswers(); });
    }

    Button *again = addButton(252, y, QStringLiteral("再次測驗"), true);
    again->setOnRelease([this](const TouchEvent &) { retry(); });
}

void GameoverScene::startStarCount()
{
    Globals &g = m_ctx.g;
    m_stars.emplace(g.gameoverStarCount, g.addStar);
    // A retry starts from the new count, whatever becomes of the count shown here.
    g.gameoverStarCount = m_stars->finalCount();
    showStarCount();
    const int steps = m_stars->stepsLeft();
    if (steps == 0)
        return;
    m_starDelay = after(1000, [this, steps] {
        m_starDelay = 0;
        m_starSteps = after(
            100,
            [this] {
                m_stars->step();
                showStarCount();
            },
            steps);
    });
}

void GameoverScene::showStarCount()
{
    if (!m_stars || !m_starCount || !m_starBar)
        return;
    const int all = m_ctx.g.gameoverStarCountAll;
    m_starCount->setText(results::starCountText(m_stars->shown(), all));
    const double fill = results::barFill(m_stars->shown(), all);
    m_starBar->setSize(kBarWidth * fill, kBarHeight * r());
    m_starBar->setVisible(fill > 0);
}

void GameoverScene::retry()
{
    // A new quiz over the same set: the question screen draws new option orders and counts
    // from zero.
    composer().gotoScene(kQuiz);
}

void GameoverScene::reviewWrongAnswers()
{
    m_ctx.g.quizArray = m_ctx.g.wrongQuizArray;
    composer().gotoScene(kQuiz);
}

} // namespace vastelo
