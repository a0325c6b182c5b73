// The screens reached from the settings on the real app booted headless: the appearance grids
// and their unlocks, the achievements, the card game on the virtual clock, the further apps and
// the feedback form served by a real server on loopback.

#include "harness/harness.h"
#include "platform/native/webview.h"
#include "platform/stage.h"
#include "scenes/cardGame.h"
#include "scenes/forms.h"
#include "settingDriver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <thread>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
using vastelo::test::tapSettingRow;

namespace {

using vastelo::test::Files;
using vastelo::test::openSettings;
using Options = Harness::Options;

// Moves the given documents, as pairs of file name and content, into the settings options. Called
// with no arguments it gives an Android phone, so a test names just the stored values it depends
// on.
Options options(Files files = {}, Profile profile = Profile::Android)
{
    return vastelo::test::settingOptions(std::move(files), profile);
}

// Reads through a placeholder instead of a null pointer: when the object is missing, the
// comparison fails with a text that names it, and the rest of the test still runs.
QString textOf(Harness &h, const QString &name)
{
    DisplayObject *o = h.find(name);
    return o ? o->text() : QStringLiteral("<%1 not shown>").arg(name);
}

bool shown(Harness &h, const QString &name)
{
    return h.find(name) != nullptr;
}

// --- Appearance -------------------------------------------------------------------------

TEST(AppearanceScreen, UnlockEdgesByTotal)
{
    // The two counts are the highest open item of each grid. Five colours and one icon are open
    // from the start and each full 400 stars opens one more: 399 gives 5 and 1, 400 gives 6 and 2,
    // and 8000 gives 20 more of each, which is the whole of both grids.
    struct Case {
        const char *total;
        int openColours, openIcons;
    } cases[] = {{"399", 5, 1}, {"400", 6, 2}, {"8000", 25, 21}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        Harness h(options({{"rewardStarNum1", c.total}}));
        openSettings(h);
        // The number is the settings row to tap and also tells the grids apart: row 1 opens the
        // colours and row 2 the icons. Both are the same scene, UI_setting1, so the scene name
        // alone does not show which one is open.
        for (const int list : {1, 2}) {
            ASSERT_TRUE(tapSettingRow(h, list));
            ASSERT_EQ(h.currentScene(), "UI_setting1");
            const char *kind = list == 1 ? "colour" : "icon";
            const int open = list == 1 ? c.openColours : c.openIcons;
            const int count = list == 1 ? 25 : 21;
            EXPECT_EQ(textOf(h, "starTotal"), c.total);
            // Only the items on either side of the edge are looked at: the last open one here and
            // the first locked one below.
            EXPECT_TRUE(shown(h, QStringLiteral("%1:%2").arg(kind).arg(open)));
            EXPECT_FALSE(shown(h, QStringLiteral("%1Locked:%2").arg(kind).arg(open)));
            // With 8000 stars there is no item after the last open one, so the locked half of the
            // screen has to be absent altogether.
            if (open < count) {
                EXPECT_TRUE(shown(h, QStringLiteral("%1Locked:%2").arg(kind).arg(open + 1)));
                EXPECT_FALSE(shown(h, QStringLiteral("%1:%2").arg(kind).arg(open + 1)))
                    << "a locked item has no button";
                EXPECT_TRUE(shown(h, "lockedCaption"));
                EXPECT_EQ(textOf(h, "lockedCaption"),
                          list == 1 ? QStringLiteral("待解鎖顏色") : QStringLiteral("待解鎖圖示"));
                // A price is the total at which the item opens, counted from the free ones. With
                // 400 stars the next colour is 7, at (7 - 5) * 400 = 800, and the next icon is 3,
                // at (3 - 1) * 400 = 800.
                EXPECT_EQ(textOf(h, QStringLiteral("price:%1").arg(open + 1)),
                          QString::number((open + 1 - (list == 1 ? 5 : 1)) * 400));
            } else {
                EXPECT_FALSE(shown(h, "lockedCaption"));
                EXPECT_FALSE(shown(h, "lockedFrame")) << "no second frame";
                EXPECT_TRUE(shown(h, "openFrame"));
            }
            // The second pass taps a settings row again, so each pass has to end on the settings
            // screen.
            ASSERT_TRUE(h.tap("backBtn"));
            ASSERT_EQ(h.currentScene(), "setting");
        }
    }
}

TEST(AppearanceScreen, TappingALockedItemDoesNothing)
{
    Harness h(options());
    openSettings(h);
    ASSERT_TRUE(tapSettingRow(h, 1));
    DisplayObject *locked = h.find("colourLocked:6");
    ASSERT_NE(locked, nullptr);
    // The document is compared with its own earlier content, so the check does not depend on what
    // is stored before a first choice.
    const QByteArray before = h.readDocument("rgbs.json");
    // The tap goes to a point on the screen because a locked item has no button that could be
    // tapped by name.
    h.tapAt(locked->contentBounds().center());
    EXPECT_EQ(h.currentScene(), "UI_setting1");
    EXPECT_EQ(h.readDocument("rgbs.json"), before);
}

TEST(AppearanceScreen, StartColourMarksNoDiscUntilColourThreeIsChosen)
{
    Harness h(options());
    openSettings(h);
    ASSERT_TRUE(tapSettingRow(h, 1));
    for (int i = 1; i <= 25; ++i)
        EXPECT_FALSE(shown(h, QStringLiteral("selectionMark:%1").arg(i))) << i;
    ASSERT_TRUE(h.tap("colour:3"));
    ASSERT_EQ(h.currentScene(), "setting") << "a choice returns to the settings";
    const QJsonArray stored = QJsonDocument::fromJson(h.readDocument("rgbs.json")).array();
    // The three parts are stored as fractions from 0 to 1 in the order red, green, blue. They are
    // compared exactly here, while the pixels further down need a tolerance.
    EXPECT_EQ(stored, (QJsonArray{0.349, 0.615, 0.87}));
    const Globals &g = h.app().globals();
    EXPECT_EQ(g.rgb1, 0.349);
    ASSERT_NE(h.find("themeDisc"), nullptr);
    const QImage row(h.screenshot("setting_after_colour3"));
    // The disc's centre is in content units, 320 by 480, and is scaled to the size of the
    // screenshot. In an image 640 pixels wide, x = 160 becomes pixel 320.
    const QPointF at = h.find("themeDisc")->contentBounds().center();
    const QColor disc =
        row.pixelColor(int(at.x() * row.width() / 320), int(at.y() * row.height() / 480));
    // A colour channel read from the image moves in steps of about 0.004 (1/255), so 0.01 allows
    // for rounding but not for another colour.
    EXPECT_NEAR(disc.redF(), 0.349, 0.01) << "the rebuilt row shows it";
    EXPECT_NEAR(disc.greenF(), 0.615, 0.01);
    EXPECT_NEAR(disc.blueF(), 0.87, 0.01);
    ASSERT_TRUE(tapSettingRow(h, 1));
    EXPECT_TRUE(shown(h, "selectionMark:3"));

    // Another colour changes the top bar of the rebuilt settings screen at once.
    ASSERT_TRUE(h.tap("colour:1"));
    // One frame passes before the screenshot, so that the rebuilt screen is drawn.
    h.advance(16);
    const QImage shot(h.screenshot("setting_after_colour1"));
    ASSERT_FALSE(shot.isNull());
    const QColor bar = shot.pixelColor(shot.width() / 2, 4);
    EXPECT_NEAR(bar.redF(), 0.992, 0.01);
    EXPECT_NEAR(bar.greenF(), 0.584, 0.01);
    EXPECT_NEAR(bar.blueF(), 0.729, 0.01);
}

TEST(AppearanceScreen, ChoosingAnIconStoresItsNumberMinusOne)
{
    // 800 stars open 1 + 800 / 400 = 3 icons, so icon 3 is the last one that can be chosen.
    Harness h(options({{"rewardStarNum1", "800"}}));
    openSettings(h);
    ASSERT_TRUE(tapSettingRow(h, 2));
    EXPECT_TRUE(shown(h, "selectionMark:1")) << "starType 0 is icon 1";
    ASSERT_TRUE(h.tap("icon:3"));
    ASSERT_EQ(h.currentScene(), "setting");
    EXPECT_EQ(h.readDocument("starType"), "2");
    auto *icon = qobject_cast<Image *>(h.find("settingStarIcon"));
    ASSERT_NE(icon, nullptr);
    // The number in the image's file name is not the item's number: icon 3, stored as 2, is drawn
    // from star5.png.
    EXPECT_EQ(icon->path(), ":/images/star5.png");
    ASSERT_TRUE(tapSettingRow(h, 2));
    EXPECT_TRUE(shown(h, "selectionMark:3"));
    EXPECT_FALSE(shown(h, "selectionMark:1"));
}

TEST(AppearanceScreen, AchievementAndCardGameStarsRaiseTheTotal)
{
    Harness h(options({{"sumRightNum", "100"}, {"rewardStarNum1", "3"}}));
    openSettings(h);
    // The stars of a chapter of the category table, as the chapter list leaves them.
    const Globals &g = h.app().globals();
    ASSERT_FALSE(g.input_level0ccc.empty());
    const QString code = g.input_level0ccc.front().P;
    // The total adds a chapter's stars once for each record with its code, so the expected sum
    // depends on how often the code occurs in the table. With two records the 15 stars count as
    // 30.
    const int records = int(std::count_if(g.input_level0ccc.begin(), g.input_level0ccc.end(),
                                          [&](const CategoryRecord &r) { return r.P == code; }));
    // The file is written once the app is running but before the appearance screen opens, which is
    // when the total has to pick it up.
    QFile star(h.documentPath(code + "_starCount.json"));
    ASSERT_TRUE(star.open(QIODevice::WriteOnly));
    star.write(R"({"starCount":15,"allStarCount":90})");
    star.close();
    ASSERT_TRUE(tapSettingRow(h, 1));
    // The 100 right answers have already earned an award, but it is not part of this total: it is
    // stored only when the achievements screen is shown. For one record the total is 18 here and
    // 38 after that visit.
    EXPECT_EQ(textOf(h, "starTotal"), QString::number(15 * records + 3))
        << "questions' stars, once per record of the chapter code, and the card game's";
    ASSERT_TRUE(h.tap("backBtn"));
    ASSERT_TRUE(tapSettingRow(h, 3));
    ASSERT_EQ(h.currentScene(), "achievement");
    EXPECT_EQ(h.readDocument("rewardStarNum"), "20");
    ASSERT_TRUE(h.tap("backBtn"));
    ASSERT_TRUE(tapSettingRow(h, 1));
    EXPECT_EQ(textOf(h, "starTotal"), QString::number(15 * records + 23))
        << "and the achievements' once they were shown";
}

TEST(AppearanceScreen, StarTotalOpensTheCardGameAndTheStarTurns)
{
    Harness h(options());
    openSettings(h);
    ASSERT_TRUE(tapSettingRow(h, 1));
    // The level is set by hand, as if left over from a game. The screen is then left and entered
    // again, since it is the loading that has to clear it.
    h.app().globals().cardLv = 2;
    ASSERT_TRUE(h.tap("backBtn"));
    ASSERT_TRUE(tapSettingRow(h, 1));
    EXPECT_FALSE(h.app().globals().cardLv) << "loading the screen clears the level";
    DisplayObject *star = h.find("turningStar");
    ASSERT_NE(star, nullptr);
    h.advance(20000);
    // 5000 degrees in 200 seconds is 25 a second, so 20 seconds give 500. The angle is not wrapped
    // at 360, and the tolerance of 5 degrees is a fifth of a second.
    EXPECT_NEAR(star->rotation(), 500, 5) << "5000 degrees over 200 seconds";
    ASSERT_TRUE(h.tap("cardGameButton"));
    EXPECT_EQ(h.currentScene(), "cardGame");
}

// --- Achievements -----------------------------------------------------------------------

TEST(AchievementScreen, MilestonesByTable)
{
    // 239 minutes, or 14340000 ms. That is 3.98 hours, and the screen has to show 3.9: the value
    // is cut, not rounded up to a 4 whose circle has not been reached.
    const double h359 = (3 * 60 + 59) * 60000.0;
    struct Case {
        const char *name;
        Files files;
        // The award is the text stored in rewardStarNum after the visit. One circle reached gives
        // 20, the first two of a row give 60, and all fifteen give 900.
        const char *hours, *right, *answered, *award;
        std::vector<const char *> reached, notReached;
    } cases[] = {
        {"new installation",
         {},
         "0 小時",
         "0 題",
         "0 題",
         "0",
         {},
         {"achievement1Circle1", "achievement2Circle1", "achievement3Circle1"}},
        {"99 right",
         {{"sumRightNum", "99"}},
         "0 小時",
         "99 題",
         "0 題",
         "0",
         {},
         {"achievement2Circle1"}},
        {"100 right",
         {{"sumRightNum", "100"}},
         "0 小時",
         "100 題",
         "0 題",
         "20",
         {"achievement2Circle1Reached"},
         {"achievement2Circle2"}},
        {"3 h 59 min",
         {{"sumUsedTime", QByteArray::number(h359, 'f', 0)}},
         "3.9 小時",
         "0 題",
         "0 題",
         "60",
         {"achievement1Circle1Reached", "achievement1Circle2Reached"},
         {"achievement1Circle3"}},
        {"everything",
         {{"sumUsedTime", "72000000"}, {"sumRightNum", "2000"}, {"sumAllNum", "4000"}},
         "20 小時",
         "2000 題",
         "4000 題",
         "900",
         {"achievement1Circle5Reached", "achievement2Circle5Reached",
          "achievement3Circle5Reached"},
         {}},
    };
    // The case is taken by plain reference because a file is added to it before the app starts.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.files.push_back({"rewardStarNum", "777"}); // replaced, never added to
        Harness h(options(c.files));
        openSettings(h);
        ASSERT_TRUE(tapSettingRow(h, 3));
        ASSERT_EQ(h.currentScene(), "achievement");
        EXPECT_EQ(textOf(h, "achievement1Value"), c.hours);
        EXPECT_EQ(textOf(h, "achievement2Value"), c.right);
        EXPECT_EQ(textOf(h, "achievement3Value"), c.answered);
        EXPECT_EQ(h.readDocument("rewardStarNum"), c.award);
        // Both lists name objects that must be on the screen. A circle that has been reached is
        // found under its name with "Reached" added, a grey one under the plain name.
        for (const char *name : c.reached)
            EXPECT_TRUE(shown(h, name)) << name;
        for (const char *name : c.notReached)
            EXPECT_TRUE(shown(h, name)) << name << " (grey)";
    }
}

TEST(AchievementScreen, FifteenHundredAnswersFillHalfTheBar)
{
    Harness h(options({{"sumAllNum", "1500"}}));
    openSettings(h);
    ASSERT_TRUE(tapSettingRow(h, 3));
    // A bar joins two circles and is 63 wide when full. The third runs from 1000 to 2000 answers,
    // so 1500 fills (1500 - 1000) / 1000 of it, which is 31.5.
    struct Bar {
        int n;
        double width;
    } bars[] = {{1, 63}, {2, 63}, {3, 31.5}};
    for (const Bar &b : bars) {
        DisplayObject *bar = h.find(QStringLiteral("achievement3Bar%1").arg(b.n));
        ASSERT_NE(bar, nullptr) << b.n;
        EXPECT_NEAR(bar->width(), b.width, 1e-9) << "bar " << b.n;
    }
    EXPECT_FALSE(shown(h, "achievement3Bar4")) << "nothing between 2000 and 4000";
    // A bar with nothing to fill is not created at all, so the test looks for its absence and not
    // for a width of zero.
    EXPECT_EQ(h.findAll("achievement2Bar1").size(), 0) << "no right answers: nothing filled";
}

// The reward badges stand over the circles, 63 apart: the badges at a row's ends must keep
// clear of the card's edge, and neighbouring badges of one another.
TEST(AchievementScreen, RewardBadgesStayInsideTheirCard)
{
    {
        Harness h(options());
        openSettings(h);
        ASSERT_TRUE(tapSettingRow(h, 3));
        for (int row = 1; row <= 3; ++row) {
            const QString tag = QStringLiteral("achievement%1").arg(row);
            DisplayObject *card = h.find(tag + QStringLiteral("Card"));
            ASSERT_NE(card, nullptr) << tag.toStdString();
            // The card is narrowed by 4 units on the left and right, so a badge that merely
            // touches the edge already fails.
            const QRectF inside = card->contentBounds().adjusted(4, 0, -4, 0);
            QRectF previous;
            for (int i = 1; i <= 5; ++i) {
                DisplayObject *badge = h.find(tag + QStringLiteral("Badge%1").arg(i));
                ASSERT_NE(badge, nullptr) << tag.toStdString() << " badge " << i;
                const QRectF b = badge->contentBounds();
                EXPECT_GE(b.left(), inside.left()) << tag.toStdString() << " badge " << i;
                EXPECT_LE(b.right(), inside.right()) << tag.toStdString() << " badge " << i;
                // The first badge of a row has no left neighbour, and previous is still an empty
                // rectangle then. From the second on, the gap must be more than 4 units.
                if (i > 1)
                    EXPECT_GT(b.left() - previous.right(), 4) << tag.toStdString() << " " << i;
                previous = b;
            }
        }
    }
}

TEST(AchievementScreen, TimeOfUseCountsTheTimeSinceStart)
{
    // 3 h 59 min 59 s at start: after more than a second in the app it is 4 hours.
    Harness h(options({{"sumUsedTime", QByteArray::number((4 * 3600 - 1) * 1000.0, 'f', 0)}}));
    // The stored time is 14399 seconds, one short of 4 hours. Two more seconds make 14401, which
    // is enough for the screen to show 4.
    h.advance(2000);
    openSettings(h);
    ASSERT_TRUE(tapSettingRow(h, 3));
    EXPECT_EQ(textOf(h, "achievement1Value"), "4 小時");
    // Opening the achievements also writes the new sum back. The upper limit of ten seconds leaves
    // room for the steps of the test but would catch a much larger amount being added.
    const double stored = h.readDocument("sumUsedTime").toDouble();
    EXPECT_GE(stored, 4 * 3600 * 1000.0);
    EXPECT_LT(stored, 4 * 3600 * 1000.0 + 10000);
}

// --- Card game --------------------------------------------------------------------------

struct Game {
    // Held by reference, so a Game must not outlive the harness it was made from.
    Harness &h;
    // The scene is looked up on each call and not kept, because it comes and goes with navigation.
    // The result is null outside the card game, and partner() and playToTheEnd() use it unchecked,
    // so call them only once a game is open.
    CardGameScene *scene()
    {
        return qobject_cast<CardGameScene *>(h.composer().scene("cardGame"));
    }
    // Positions count from 0 as in the deck, while object names count from 1: position 0 is
    // "cardFace1" here and "card1" in tapCard().
    bool faceUp(std::size_t i) { return shown(h, QStringLiteral("cardFace%1").arg(i + 1)); }
    bool tapCard(std::size_t i) { return h.tap(QStringLiteral("card%1").arg(i + 1)); }
    // Finds the other card with the same face. In a deck starting 4, 7, 4 the partner of position
    // 0 is 2 and the other way round. If there is none, the position itself comes back.
    std::size_t partner(std::size_t i)
    {
        const std::vector<int> &deck = scene()->deck();
        for (std::size_t j = 0; j < deck.size(); ++j)
            if (j != i && deck[j] == deck[i])
                return j;
        return i;
    }
    /// Plays the whole game pair by pair, each turn on the same schedule.
    void playToTheEnd()
    {
        // Both cards of a pair are marked before they are tapped, so the loop skips the second one
        // when it gets there. Since the partner is read from the deck and no turn is wasted, a
        // game takes the same time however the cards were dealt.
        std::vector<bool> done(scene()->deck().size(), false);
        for (std::size_t i = 0; i < done.size(); ++i) {
            if (done[i])
                continue;
            const std::size_t j = partner(i);
            done[i] = done[j] = true;
            ASSERT_TRUE(tapCard(i));
            // The first card needs about 250 ms to turn over. The 800 ms after the second tap
            // cover its own turn and the 400 ms compare, about 650 ms together, so the next pair
            // never meets a turn still in progress.
            h.advance(250);
            ASSERT_TRUE(tapCard(j));
            h.advance(800);
        }
        h.advance(300);
    }
};

/// Boots and enters the card game from the appearance screen.
void openCardGame(Harness &h)
{
    // A failed ASSERT in here leaves only this helper, and the calling test goes on.
    openSettings(h);
    ASSERT_TRUE(tapSettingRow(h, 1));
    ASSERT_TRUE(h.tap("cardGameButton"));
    ASSERT_EQ(h.currentScene(), "cardGame");
}

TEST(CardGame, LevelChoiceStartsTheGameOrGoesBack)
{
    Harness h(options());
    openCardGame(h);
    EXPECT_FALSE(h.composer().hasScene("level0")) << "the card game removes the book list";
    EXPECT_FALSE(h.composer().hasScene("covermenu"));
    EXPECT_FALSE(h.composer().hasScene("UI_setting1"));
    EXPECT_TRUE(shown(h, "選擇難度"));
    EXPECT_FALSE(shown(h, "card1"));
    // The two taps belong together: the first, in the middle, must have no effect, and the second,
    // outside the panel, must close the choice.
    h.tapAt({160, 240}); // the panel takes its own touches
    EXPECT_EQ(h.currentScene(), "cardGame");
    h.tapAt({20, 460}); // the dimming goes back
    EXPECT_EQ(h.currentScene(), "UI_setting1");
    ASSERT_TRUE(h.tap("cardGameButton"));
    ASSERT_TRUE(h.tap("困難"));
    h.advance(16);
    Game game{h};
    ASSERT_NE(game.scene(), nullptr);
    EXPECT_EQ(h.app().globals().cardLv, 3);
    EXPECT_TRUE(shown(h, "card40"));
    EXPECT_EQ(textOf(h, "困難"), "困難") << "the title of the level in the top bar";
    std::vector<int> faces = game.scene()->deck();
    // The deal is in no fixed order, so the faces are sorted and compared with 1, 1, 2, 2 up to
    // 20, 20, which makes the 40 cards of this level.
    std::sort(faces.begin(), faces.end());
    std::vector<int> every;
    for (int k = 1; k <= 20; ++k)
        every.insert(every.end(), {k, k});
    EXPECT_EQ(faces, every) << "level 3 deals all 20 faces twice";
    EXPECT_TRUE(h.pressBack());
    h.advance(16);
    EXPECT_EQ(h.currentScene(), "UI_setting1") << "the back key returns to the appearance";
}

TEST(CardGame, FirstWinSetsTheRecordAndAnEqualTimeKeepsItButStillAwards)
{
    Harness h(options());
    openCardGame(h);
    ASSERT_TRUE(h.tap("簡單"));
    h.advance(16);
    Game game{h};
    EXPECT_FALSE(shown(h, "recordButton")) << "no record yet";
    EXPECT_EQ(game.scene()->deck().size(), 20u);
    // Five seconds pass on the level before any card is touched, so that a clock started by the
    // deal would differ clearly from one started by the first tap.
    h.advance(5000); // the clock waits for the first tap
    EXPECT_FALSE(game.scene()->startTime());
    const double firstTap = h.clock().now();
    game.playToTheEnd();
    ASSERT_TRUE(shown(h, "winOverlay"));
    const QString message = textOf(h, "winMessage");
    EXPECT_TRUE(message.startsWith("使用時間 ")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(" 秒 (新紀錄)")) << message.toStdString();
    const QByteArray record = h.readDocument("cardGameRecordEasy");
    const double seconds = record.toDouble();
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 5 + 10 * 1.1) << "counted from the first tap, not from the deal";
    // The start time must lie within 100 ms of the clock reading taken just before the first tap.
    EXPECT_NEAR(*game.scene()->startTime(), firstTap, 100);
    // The message repeats the stored record character for character, so both have to format the
    // seconds in the same way.
    EXPECT_EQ(message, "使用時間 " + QString::fromUtf8(record) + " 秒 (新紀錄)");
    EXPECT_EQ(h.readDocument("rewardStarNum1"), "1");

    // The second game is dealt in the same scene. The record button, absent in the first game, has
    // to be there now that a time is stored.
    ASSERT_TRUE(h.tap("再來一場"));
    h.advance(16);
    EXPECT_FALSE(shown(h, "winOverlay"));
    EXPECT_TRUE(shown(h, "recordButton"));
    ASSERT_TRUE(h.tap("recordButton"));
    ASSERT_EQ(h.alerts().size(), 1);
    EXPECT_EQ(h.alerts().front().title, "提示");
    EXPECT_EQ(h.alerts().front().message, "最快紀錄：" + QString::fromUtf8(record) + " 秒");
    EXPECT_EQ(h.alerts().front().buttons, QStringList{"OK"});
    ASSERT_TRUE(h.pressAlertButton("OK"));
    game.playToTheEnd(); // the same schedule: the same time
    // Only a faster time is a new record. An equal one shows the message without the suffix and
    // leaves the document as it is, but the win still adds its star.
    EXPECT_EQ(textOf(h, "winMessage"), "使用時間 " + QString::fromUtf8(record) + " 秒");
    EXPECT_EQ(h.readDocument("cardGameRecordEasy"), record);
    EXPECT_EQ(h.readDocument("rewardStarNum1"), "2");
}

TEST(CardGame, AThirdCardOrACardAlreadyUpDoesNothing)
{
    Harness h(options());
    openCardGame(h);
    ASSERT_TRUE(h.tap("中等"));
    h.advance(16);
    Game game{h};
    const std::vector<int> deck = game.scene()->deck();
    // Three cards of three different faces.
    std::vector<std::size_t> picks{0};
    // Takes the first position of each new face until there are three: a deck starting 4, 4, 7, 9
    // gives positions 0, 2 and 3. With no two alike, none of these taps can remove a pair.
    for (std::size_t i = 1; i < deck.size() && picks.size() < 3; ++i) {
        bool fresh = true;
        for (std::size_t p : picks)
            fresh = fresh && deck[p] != deck[i];
        if (fresh)
            picks.push_back(i);
    }
    ASSERT_EQ(picks.size(), 3u);
    ASSERT_TRUE(game.tapCard(picks[0]));
    h.advance(300);
    EXPECT_TRUE(game.faceUp(picks[0]));
    // The true result says only that the tap found its button. That the game ignored it shows in
    // the checks after the next wait.
    ASSERT_TRUE(game.tapCard(picks[0])); // already up
    ASSERT_TRUE(game.tapCard(picks[1]));
    ASSERT_TRUE(game.tapCard(picks[2])); // a third card while two are up
    h.advance(300);
    EXPECT_TRUE(game.faceUp(picks[1]));
    EXPECT_FALSE(game.faceUp(picks[2]));
    // The second card is up some 250 ms after its tap (two 120 ms halves on the frame clock),
    // the pair is compared 400 ms later and hidden half way through the 210 ms turn back.
    h.advance(300);
    EXPECT_TRUE(game.faceUp(picks[0])) << "the pair stays up for the 400 ms compare";
    EXPECT_TRUE(game.faceUp(picks[1]));
    // Counted from the second card's tap, the check above falls at 600 ms, before the compare at
    // about 650, and the next one at 850 ms, after the faces are hidden at about 755. Changing one
    // of these waits moves the later checks too.
    h.advance(250);
    EXPECT_FALSE(game.faceUp(picks[0])) << "no pair: both turn back";
    EXPECT_FALSE(game.faceUp(picks[1]));
    h.advance(200); // the turn back ends; the next turn may begin
    EXPECT_TRUE(shown(h, QStringLiteral("card%1").arg(picks[0] + 1))) << "still on the board";

    // A pair leaves the board for good.
    const std::size_t mate = game.partner(picks[0]);
    ASSERT_TRUE(game.tapCard(picks[0]));
    h.advance(300);
    ASSERT_TRUE(game.tapCard(mate));
    // The second card's turn, the compare, and a little to spare, after which a matching pair must
    // be gone.
    h.advance(300 + 400 + 50);
    EXPECT_FALSE(shown(h, QStringLiteral("card%1").arg(picks[0] + 1)));
    EXPECT_FALSE(shown(h, QStringLiteral("card%1").arg(mate + 1)));
    EXPECT_EQ(h.readDocument("rewardStarNum1"), "0") << "leaving a game awards nothing";
}

TEST(CardGame, ThreeLevelTwoWinsAddSix)
{
    Harness h(options({{"rewardStarNum1", "4"}}));
    openCardGame(h);
    ASSERT_TRUE(h.tap("中等"));
    h.advance(16);
    Game game{h};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(game.scene()->deck().size(), 30u);
        game.playToTheEnd();
        ASSERT_TRUE(shown(h, "winOverlay"));
        EXPECT_TRUE(shown(h, "+ 2"));
        // After the last round the win panel has to stay open, because its return button is tapped
        // next.
        if (round < 2) {
            ASSERT_TRUE(h.tap("再來一場"));
        }
        // A frame has to pass after the restart before the next round reads the deck.
        h.advance(16);
    }
    // 4 stars at the start and 2 for each of three wins make 10, so a win adds to the stored
    // number and does not replace it.
    EXPECT_EQ(h.readDocument("rewardStarNum1"), "10");
    ASSERT_TRUE(h.tap("返回"));
    EXPECT_EQ(h.currentScene(), "UI_setting1");
    EXPECT_EQ(textOf(h, "starTotal"), "10");
    EXPECT_FALSE(h.app().globals().cardLv);
}

// --- More apps --------------------------------------------------------------------------

TEST(MoreAppsScreen, OwnPackageIsLeftOutAndOnlyYesOpensTheStore)
{
    // Only iOS gets the App Store address. The desktop build is given the same Play address as
    // Android.
    struct Case {
        Profile profile;
        const char *url;
    } cases[] = {
        {Profile::Android, "https://play.google.com/store/apps/details?id=app.vastelo.words"},
        {Profile::Ios, "https://apps.apple.com/app/id1000000011"},
        {Profile::Win, "https://play.google.com/store/apps/details?id=app.vastelo.words"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.profile));
        Harness h(options({}, c.profile));
        openSettings(h);
        ASSERT_TRUE(tapSettingRow(h, 11));
        ASSERT_EQ(h.currentScene(), "moreApp");
        EXPECT_FALSE(shown(h, "moreAppRow:Vastelo題庫")) << "this app is not offered";
        const QStringList names{"單字卡片", "考試倒數", "公式筆記"};
        // Starts above the screen so that the first row passes. Each later row must lie lower than
        // the one before it.
        double lastY = -1;
        for (const QString &n : names) {
            DisplayObject *row = h.find("moreAppRow:" + n);
            ASSERT_NE(row, nullptr) << n.toStdString();
            EXPECT_GT(row->contentBounds().center().y(), lastY) << "in list order";
            lastY = row->contentBounds().center().y();
        }
        ASSERT_TRUE(h.tap("moreAppRow:單字卡片"));
        EXPECT_TRUE(shown(h, "是否開啟App Store呢?"));
        ASSERT_TRUE(h.tap("NO"));
        EXPECT_FALSE(shown(h, "是否開啟App Store呢?"));
        EXPECT_TRUE(h.native().storeRequests().isEmpty()) << "NO changes nothing";
        EXPECT_EQ(h.currentScene(), "moreApp");

        ASSERT_TRUE(h.tap("moreAppRow:單字卡片"));
        ASSERT_TRUE(h.tap("YES"));
        const auto requests = h.native().storeRequests();
        ASSERT_EQ(requests.size(), 1);
        // The request carries the Android package and the iOS number on every profile, and only
        // the address depends on the platform.
        EXPECT_EQ(requests.front().androidPackage, "app.vastelo.words");
        EXPECT_EQ(requests.front().iosId, "id1000000011");
        EXPECT_EQ(requests.front().url, QUrl(c.url));
    }
}

// --- Feedback form ----------------------------------------------------------------------

TEST(FormsScreen, LoadsTheFormUnderTheTopBarAndReturnsToTheSettings)
{
    // Declared before the harness and therefore destroyed after it, so the server is still there
    // while the app and its web view shut down.
    vastelo::test::FormServer form;
    Harness::Options o = options();
    o.formsUrl = form.url();
    Harness h(o);
    openSettings(h);
    ASSERT_TRUE(h.tap("意見回饋"));
    ASSERT_EQ(h.currentScene(), "forms");
    ASSERT_TRUE(h.webAddresses().contains(QUrl(form.url())));
    auto *scene = h.composer().scene("forms");
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(h.composer().hasScene("setting"));
    // A QPointer becomes null by itself when the view is deleted, which is what the test waits for
    // after leaving the screen.
    QPointer<WebView> web = qobject_cast<FormsScene *>(scene)->webView();
    ASSERT_NE(web, nullptr);
    const Globals &g = h.app().globals();
    // The view takes the full width and all the height under the top bar. If the bar ended at 44,
    // the view would be 436 high.
    EXPECT_EQ(web->rect(), QRectF(0, g.topBgY0 + g.topBgY, 320, 480 - g.topBgY0 - g.topBgY));
    EXPECT_TRUE(h.waitUntil([&] { return web->title() == "意見回饋表單"; }))
        << web->title().toStdString();
    EXPECT_EQ(form.hits.load(), 1);
    // The condition is never true, so this simply lets 400 ms go by while events are handled.
    h.waitUntil([] { return false; }, 400); // let the page paint
    h.screenshot("forms_loaded");
    // "返 回" lies over the title.
    DisplayObject *back = h.find("返 回");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->contentBounds().contains(QPointF(160, g.topBgY0 + 10)));

    ASSERT_TRUE(h.tap("返 回"));
    EXPECT_EQ(h.currentScene(), "setting");
    EXPECT_FALSE(h.composer().hasScene("forms"));
    // The scene is gone at once, but the view may be deleted a little later, so the test gives it
    // up to two seconds.
    h.waitUntil([&] { return web.isNull(); }, 2000);
    EXPECT_TRUE(web.isNull()) << "the web view goes with the screen";

    // The form is opened a second time to try the other way out, the back key.
    ASSERT_TRUE(h.tap("意見回饋"));
    EXPECT_TRUE(h.pressBack());
    h.advance(16);
    EXPECT_EQ(h.currentScene(), "setting") << "the back key returns to the settings";
}

// The page is laid out in content units at any window size, so its text is as large as the
// app's: a phone window of either shape and a large desktop window all give it 320 CSS
// pixels across.
TEST(FormsScreen, ThePageIsAsWideAsTheContent)
{
    const struct {
        const char *name;
        // The first and last windows have the 2:3 shape of the 320 by 480 content at different
        // sizes, and the middle one is narrower and taller. Width in pixels runs from 360 to 1000,
        // yet the page must see 320 each time.
        QSize window;
    } cases[] = {{"phone", {640, 960}}, {"tall phone", {360, 780}}, {"large", {1000, 1500}}};
    vastelo::test::FormServer form;
    for (const auto &c : cases) {
        Harness::Options o = options();
        o.formsUrl = form.url();
        o.windowSize = c.window;
        Harness h(o);
        openSettings(h);
        ASSERT_TRUE(h.tap("意見回饋")) << c.name;
        QPointer<WebView> web = qobject_cast<FormsScene *>(h.composer().scene("forms"))->webView();
        ASSERT_NE(web, nullptr) << c.name;
        ASSERT_TRUE(h.waitUntil([&] { return web->title() == "意見回饋表單"; })) << c.name;
        // Zero stands for "no answer yet": the script's result arrives later through the callback,
        // which writes to this variable, so the width can be compared only after the wait below.
        double width = 0;
        web->runJavaScript(QStringLiteral("window.innerWidth"),
                           [&](const QVariant &v) { width = v.toDouble(); });
        ASSERT_TRUE(h.waitUntil([&] { return width > 0; })) << c.name;
        EXPECT_NEAR(width, 320, 2) << c.name;
    }
}

} // namespace
