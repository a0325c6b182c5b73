// The app's start-up, first screen, usage timer, desktop resume record and the back key, on
// the real app booted headless.

#include "harness/harness.h"
#include "lib/alert.h"
#include "lib/inputData.h"
#include "lib/store.h"
#include "lib/topBar.h"
#include "scenes/placeholder.h"
#include "shell/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

using namespace platform;
using vastelo::test::Harness;

namespace {

// Boots the real app in a Harness, moves its clock by hand with advance and compares the current
// scene, the globals, the stored files and the native side with what is expected. withFiles seeds
// the documents folder through the options, since the app reads it while the Harness is being
// constructed. The first screen appears at 400 ms, so a test that needs a scene advances that far
// first, while one that checks the boot itself does not. The back key tests share a fixture that
// has already reached the book list.
Harness::Options withFiles(std::vector<std::pair<QString, QByteArray>> files,
                           Profile profile = Profile::Android)
{
    Harness::Options o;
    o.files = std::move(files);
    o.profile = profile;
    return o;
}

// The brackets let a bare value such as a number be parsed, as a JSON document is read here as an
// array. Bytes that don't parse give an undefined value, whose toArray and toObject are empty.
QJsonValue json(const QByteArray &bytes)
{
    return QJsonDocument::fromJson("[" + bytes + "]").array().at(0);
}

TEST(Startup, FirstStartOnAPhoneOpensTheCategoryMenuWithTheStartColour)
{
    Harness h;
    EXPECT_EQ(h.currentScene(), ""); // the first screen waits 400 ms
    h.advance(399);
    EXPECT_EQ(h.currentScene(), "");
    h.advance(1);
    EXPECT_EQ(h.currentScene(), "covermenu");
    for (const char *key : {"sumUsedTime", "sumRightNum", "sumAllNum", "page07_mode11", "select0",
                            "setting_selectRange", "setting_random_answer"})
        EXPECT_EQ(h.readDocument(key), "0") << key;
    EXPECT_EQ(h.readDocument("versionDate"), "20190603");
    const QJsonArray rgb = json(h.readDocument("rgbs.json")).toArray();
    ASSERT_EQ(rgb.size(), 3);
    // Channels are stored as fractions of 1, not as bytes: 89 / 255 is about 0.349. The tolerance
    // absorbs the trip through decimal text.
    EXPECT_NEAR(rgb[0].toDouble(), 89 / 255.0, 1e-9);
    EXPECT_NEAR(rgb[1].toDouble(), 157 / 255.0, 1e-9);
    EXPECT_NEAR(rgb[2].toDouble(), 222 / 255.0, 1e-9);

    const vastelo::Globals &g = h.app().globals();
    EXPECT_EQ(g.input_titleText.last(), "自訂題庫");
    // The two custom entries sit at the end of the list, the downloaded one before the made one;
    // reading both needs at least two elements.
    ASSERT_GE(g.input_level0ccc.size(), 2u);
    const auto &made = g.input_level0ccc.back();
    const auto &downloaded = g.input_level0ccc[g.input_level0ccc.size() - 2];
    EXPECT_EQ(downloaded.C, "我下載的試題");
    EXPECT_EQ(made.C, "我製作的試題");
    EXPECT_EQ(made.B, "自訂題庫");
    EXPECT_EQ(made.P, "myQuiz");
    EXPECT_DOUBLE_EQ(*g.mainBgColor, 1);
    EXPECT_DOUBLE_EQ(g.topBgY, 33); // a 640 x 960 window: aspectFactor 1
    EXPECT_EQ(h.stage().backgroundColor(), Color::grey(1));
    EXPECT_EQ(h.native().systemUiMode(), SystemUiMode::ImmersiveSticky);
}

// The banks are decoded after the first screen, a few at a time, never before it: the first
// chapter list then finds them decoded.
TEST(Startup, BanksAreDecodedWhileTheFirstScreenIsShown)
{
    namespace in = vastelo::inputData;
    in::setBankFolder({}); // forgets what earlier tests decoded
    QStringList names{"common1", "common2"};
    for (const in::TradeBank &b : in::tradeBanks())
        names << b.prefix;
    names << in::entranceKeys();
    // Asks afresh on each call, so the same lambda gives the count at each point in time.
    auto decoded = [&] { return int(std::count_if(names.begin(), names.end(), in::isDecoded)); };
    Harness h;
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "covermenu");
    EXPECT_EQ(decoded(), 0);
    // Long enough for the first banks and too short for the whole list. A change to the decoding
    // pace has to keep the count strictly between these bounds.
    h.advance(100);
    EXPECT_GT(decoded(), 0);
    EXPECT_LT(decoded(), names.size()) << "all at once would hold up a frame";
    h.advance(3000);
    EXPECT_EQ(decoded(), names.size());
}

TEST(Startup, InsetsOfTheDeviceSetTheTopInsetAndTheBottomHeight)
{
    const struct {
        Insets insets;
        // topBgY0 is the larger of the safe area's top and the status bar, not their sum: 22 and
        // 20 give 22, 10 and 14 give 14. bottomHeight is the safe area's bottom unchanged.
        double topBgY0, bottomHeight;
    } cases[] = {
        {{0, 0, 0}, 0, 0},
        {{22, 15, 20}, 22, 15}, // a notch above the status bar, a home indicator
        {{0, 0, 12}, 12, 0},    // a status bar only
        {{10, 0, 14}, 14, 0},   // the status bar is the larger of the two
    };
    for (const auto &c : cases) {
        Harness::Options o = Harness::tallPhone();
        o.insets = c.insets;
        Harness h(o);
        h.advance(400);
        const vastelo::Globals &g = h.app().globals();
        const std::string label = std::to_string(c.insets.safeAreaTop) + " " +
                                  std::to_string(c.insets.safeAreaBottom) + " " +
                                  std::to_string(c.insets.statusBarHeight);
        EXPECT_DOUBLE_EQ(g.topBgY0, c.topBgY0) << label;
        EXPECT_DOUBLE_EQ(g.bottomHeight, c.bottomHeight) << label;
        // The bar's own offset scales with the shape of the screen and does not depend on the
        // insets, so the same formula holds for each row.
        EXPECT_NEAR(g.topBgY, 33 * h.stage().metrics().aspectFactor, 1e-9) << label;
        EXPECT_LT(h.stage().metrics().aspectFactor, 1) << "a tall phone: " << label;
    }
}

TEST(Startup, ChosenCategoryOpensTheBookList)
{
    // A stored select0 means the category was chosen in an earlier run, so the start skips the
    // category menu.
    Harness h(withFiles({{"select0", "乙級檢定題庫"}}));
    h.advance(400);
    EXPECT_EQ(h.currentScene(), "level0");
}

// The documents folder as file name -> bytes.
std::map<QString, QByteArray> folder(const QString &dir)
{
    std::map<QString, QByteArray> files;
    // Takes in plain, visible files directly in the folder; changes inside subfolders don't show
    // up in a comparison.
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files)) {
        QFile f(info.filePath());
        files[info.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : "(unreadable)";
    }
    return files;
}

// While the first screen waits, the book list of a returning user is built once unseen, so
// that its first visit lays out no text; the wait shows nothing and changes nothing.
TEST(Startup, TheWaitPreparesTheBookListUnseenAndLeavesNoTrace)
{
    for (const bool dark : {false, true}) {
        // A returning user's folder: the chosen category, the book last opened in it, and a star
        // count for the percentage, 42 of 100.
        std::vector<std::pair<QString, QByteArray>> files{
            {"select0", "丙級檢定題庫"},
            {"select1.json", R"({"丙級檢定題庫":"烘焙食品"})"},
            {"07700_1_starCount.json", R"({"starCount":42,"allStarCount":100})"}};
        if (dark)
            files.push_back({"page07_mode11", "0.95"});
        Harness h(withFiles(files));
        const vastelo::Globals &g = h.app().globals();
        // The baselines have to be taken before the first advance, because the preparation happens
        // in the very first step of the wait.
        const auto before = folder(h.documentsDir());
        const QImage empty = h.stage().grab();
        const int onStage = h.stage().root()->numChildren();
        const qint64 madeBefore = textLayoutsMade();

        h.advance(1); // the wait's first step
        EXPECT_GT(textLayoutsMade(), madeBefore) << "nothing was prepared";
        EXPECT_EQ(h.currentScene(), "");
        EXPECT_EQ(h.stage().root()->numChildren(), onStage);
        EXPECT_EQ(h.stage().grab(), empty) << "the wait shows nothing";
        EXPECT_EQ(folder(h.documentsDir()), before) << "the wait writes nothing";
        // select0 is empty although its file holds a category: what the unseen build reads must
        // not stay behind in the globals.
        EXPECT_TRUE(g.select0.isEmpty());
        EXPECT_TRUE(g.bookList.isEmpty());
        EXPECT_TRUE(g.ccc.empty());

        // Counted after the preparation and compared again once the book list is shown. An equal
        // count means that each text of the visit came from the prepared layouts.
        const qint64 prepared = textLayoutsMade();
        h.advance(399);
        ASSERT_EQ(h.currentScene(), "level0");
        EXPECT_EQ(textLayoutsMade(), prepared) << "the first visit laid out texts anew";
        ASSERT_NE(h.find("percent:烘焙食品"), nullptr);
        EXPECT_EQ(h.find("percent:烘焙食品")->text(), "42%");
        // The border marks the book that select1.json names for this category.
        EXPECT_NE(h.find("lastOpenedBorder:烘焙食品"), nullptr);
        const QImage warm = h.stage().grab();

        // The same first screen built from nothing prepared draws the same pixels.
        Harness cold(withFiles(files));
        cold.advance(1);
        // Has to come after the wait's first step. Dropped earlier, the layouts would be made
        // again by the preparation and the visit would not be cold.
        dropTextLayouts();
        cold.advance(399);
        ASSERT_EQ(cold.currentScene(), "level0");
        EXPECT_GT(textLayoutsMade(), 0);
        EXPECT_EQ(cold.stage().grab(), warm) << (dark ? "dark" : "light");
    }
}

TEST(Startup, TheWaitBeforeTheCategoryMenuShowsAndLaysOutNothing)
{
    Harness h;
    const QImage empty = h.stage().grab();
    const qint64 made = textLayoutsMade();
    h.advance(1);
    // No category is stored here, so there is no book list to prepare, and the step that lays out
    // texts for a returning user must leave the counter alone.
    EXPECT_EQ(textLayoutsMade(), made);
    EXPECT_EQ(h.stage().grab(), empty);
    h.advance(399);
    EXPECT_EQ(h.currentScene(), "covermenu");
}

TEST(Startup, VersionDateBeforeTheStampResetsTheTheme)
{
    const QByteArray chosen = "[0.1,0.2,0.3]";
    struct Case {
        QByteArray versionDate;
        // The stamp is 20190603. A date before it resets the colour, the stamp itself and later
        // dates keep it, and text that is no date counts as old.
        bool reset;
    } cases[] = {
        {"20190602", true},
        {"20190603", false},
        {"20200101", false},
        {"not a date", true},
    };
    for (const Case &c : cases) {
        // The clock is not advanced: the reset is already done when the Harness has been
        // constructed.
        Harness h(withFiles({{"versionDate", c.versionDate}, {"rgbs.json", chosen}}));
        const vastelo::Globals &g = h.app().globals();
        EXPECT_NEAR(g.rgb1, c.reset ? 89 / 255.0 : 0.1, 1e-9) << c.versionDate.constData();
        EXPECT_EQ(h.readDocument("rgbs.json") == chosen, !c.reset) << c.versionDate.constData();
        // A reset writes the stamp, so the next start keeps the colour. A later date stays as it
        // was and is not lowered to the stamp.
        EXPECT_EQ(h.readDocument("versionDate"), c.reset ? "20190603" : c.versionDate)
            << c.versionDate.constData();
    }
}

TEST(Startup, DarkModeUsesTheFixedDarkColours)
{
    Harness h(withFiles({{"page07_mode11", "0.95"}, {"select0", "丙級檢定題庫"}}));
    h.advance(400);
    const vastelo::Globals &g = h.app().globals();
    // One less the stored value: 0.95 gives 0.05, just as the 0 of a first start gives 1.
    EXPECT_NEAR(*g.mainBgColor, 0.05, 1e-9);
    EXPECT_TRUE(g.darkMode());
    EXPECT_EQ(h.stage().backgroundColor(), Color::rgb255(25, 28, 40));
    h.composer().gotoScene("setting"); // a screen with the plain top bar
    const QImage shot(h.screenshot("startup-dark"));
    EXPECT_EQ(shot.pixelColor(4, 4), QColor(37, 53, 78)); // the top bar, whatever the theme
}

TEST(Startup, UsageTimerAddsRunningTimeToTheValueReadAtStart)
{
    Harness h(withFiles({{"sumUsedTime", "5000"}}));
    // One millisecond short of the first save at 10000 ms.
    h.advance(9999);
    EXPECT_EQ(h.readDocument("sumUsedTime"), "5000");
    h.app().store().writeKeyFile("sumUsedTime", 1); // never re-read during the run
    // 9999 + 15001 = 25000 ms have now passed. The last save was at 20000, so the file holds 5000
    // + 20000 = 25000; the 5000 ms since then are not in it yet. Had the timer re-read the 1
    // written above, the sum would be smaller.
    h.advance(15001);
    EXPECT_EQ(h.readDocument("sumUsedTime"), "25000");
}

TEST(Startup, DesktopBuildFixesTheOrdersAndKeepsTheResumeRecordOnExit)
{
    // Without a chapter row the record leads nowhere: the app stays on the book list.
    const QByteArray record = R"({"select11":2,"select1":"烘焙食品","nowNum":7})";
    // A record of this version: the folder's question ids are those of the current banks.
    Harness h(
        withFiles({{"LLLLL.json", record}, {"select0", "丙級檢定題庫"}, {"idsRenamed07700", "1"}},
                  Profile::Win));
    // A first start on a phone stores 0 for setting_random_answer; the desktop profile sets both
    // orders to 1.
    EXPECT_EQ(h.readDocument("setting_random_answer"), "1");
    EXPECT_EQ(h.readDocument("setting_random"), "1");
    vastelo::Globals &g = h.app().globals();
    ASSERT_TRUE(g.LLLLL.has_value());
    EXPECT_EQ(g.LLLLL->value("nowNum").toInt(), 7);

    h.advance(400);
    // Exit overwrites the seeded record with an empty object, so an old position does not outlive
    // a session that ended outside the quiz.
    h.native().simulateApplicationExit(); // on the book list: nothing to resume
    EXPECT_EQ(json(h.readDocument("LLLLL.json")).toObject(), QJsonObject());

    // A placeholder under the quiz's name makes it the current scene without any questions loaded.
    // It must be registered before gotoScene.
    h.composer().registerScene("quiz", [&h] {
        return std::make_unique<vastelo::PlaceholderScene>(h.app().context(), "quiz");
    });
    h.composer().gotoScene("quiz");
    // Set after the scene change, so that these are the values the exit handler finds. The record
    // renames two of them: select222 is saved as select2 and nowNum222 as nowNum.
    g.select11 = 4;
    g.select1 = "西餐烹調";
    g.select222 = 1;
    g.nowNum222 = 12;
    h.native().simulateApplicationExit();
    const QJsonObject saved = json(h.readDocument("LLLLL.json")).toObject();
    EXPECT_EQ(
        saved,
        (QJsonObject{{"select11", 4}, {"select1", "西餐烹調"}, {"select2", 1}, {"nowNum", 12}}));
}

TEST(Startup, TrackingIsRequestedTenTimesWhenUndeterminedOffAndroid)
{
    struct Case {
        Profile profile;
        TrackingStatus status;
        int requests;
    } cases[] = {
        {Profile::Ios, TrackingStatus::Undetermined, 10},
        {Profile::Ios, TrackingStatus::Authorized, 0},
        {Profile::Android, TrackingStatus::Undetermined, 0},
    };
    for (const Case &c : cases) {
        Harness::Options o;
        o.profile = c.profile;
        // The status has to be in place before the app starts, which is why it goes through this
        // hook and not through h afterwards.
        o.beforeStart = [&c](vastelo::App &app) { app.native().setTrackingStatus(c.status); };
        Harness h(o);
        h.advance(2999);
        EXPECT_EQ(h.native().trackingRequests(), 0);
        // Nobody answers, so the status stays undetermined. The long wait shows that the requests
        // stop at ten and do not go on for as long as the status is open.
        h.advance(60000);
        EXPECT_EQ(h.native().trackingRequests(), c.requests) << int(c.profile) << int(c.status);
    }
}

TEST(TopBar, TitleShrinksInStepsOfPointThreeAtMostTwentyTimes)
{
    struct Case {
        double unitsPerSize;
        // The size starts at 16 and drops by 0.3 while the title is wider than 200. For 15 units
        // per size, eight steps give 13.6 and a width of 204, nine give 13.3 and 199.5. Twenty
        // steps take off 6, hence the floor of 10.
        double size;
    } cases[] = {
        {10, 16},   // 160 wide: fits
        {12.5, 16}, // exactly 200: fits
        {15, 13.3}, // 240 at 16; 13.3 x 15 = 199.5
        {100, 10},  // never fits: stops at 10 after 20 steps
    };
    for (const Case &c : cases) {
        // The lambda stands in for measuring text: the width grows in proportion to the size.
        const double s =
            vastelo::fitTopBarTitle([&c](double size) { return size * c.unitsPerSize; });
        EXPECT_NEAR(s, c.size, 1e-9) << c.unitsPerSize;
    }
}

// --- The back key ----------------------------------------------------------------------------

struct BackKeyTest : ::testing::Test {
    // Must be declared before g, whose initializer reads from it; members are initialized in the
    // order of declaration.
    Harness h{withFiles({{"select0", "丙級檢定題庫"}})};
    vastelo::Globals &g = h.app().globals();
    void SetUp() override
    {
        for (const char *name : {"quiz", "level1"}) {
            const QString n = QString::fromLatin1(name);
            // n is captured by value because the factory runs long after this loop has ended.
            h.composer().registerScene(n, [this, n] {
                return std::make_unique<vastelo::PlaceholderScene>(h.app().context(), n);
            });
        }
        h.advance(400);
        ASSERT_EQ(h.currentScene(), "level0");
    }
    // Counts the objects showing the message, so prompts stacked on each other count separately.
    int prompts(const char *message) { return int(h.findAll(QString::fromUtf8(message)).size()); }
};

TEST_F(BackKeyTest, OnTheBookListAsksBeforeEndingAndNoLeavesAllAsItWas)
{
    EXPECT_TRUE(h.pressBack());
    EXPECT_EQ(prompts("是否要結束程式?"), 1);
    EXPECT_TRUE(h.pressBack()); // a second prompt over the first
    EXPECT_EQ(prompts("是否要結束程式?"), 2);
    // NO closes a single prompt, so two stacked prompts need two answers.
    ASSERT_TRUE(h.tap("NO"));
    EXPECT_EQ(prompts("是否要結束程式?"), 1);
    ASSERT_TRUE(h.tap("NO"));
    EXPECT_EQ(prompts("是否要結束程式?"), 0);
    EXPECT_EQ(h.native().exitRequests(), 0);
    EXPECT_EQ(h.currentScene(), "level0");

    h.pressBack();
    ASSERT_TRUE(h.tap("YES"));
    // Lets one more frame pass before the exit request is counted.
    h.advance(16);
    EXPECT_EQ(h.native().exitRequests(), 1);
}

TEST_F(BackKeyTest, OverlaysCloseFirstAndTheQuizAsksBeforeLeaving)
{
    g.previousPage = "level1";
    h.composer().gotoScene("quiz");
    g.notebookGroup = new Group(h.stage().root());
    // A second pointer to the same group, because the back key clears the one in g. The group
    // itself may be deleted at once or just marked as removed, and both are accepted.
    QPointer<Group> notebook = g.notebookGroup;
    h.pressBack();
    EXPECT_TRUE(g.notebookGroup.isNull());
    EXPECT_TRUE(notebook.isNull() || notebook->isRemoved());
    EXPECT_EQ(h.currentScene(), "quiz");

    g.webGroup = new Group(h.stage().root());
    h.pressBack();
    EXPECT_TRUE(g.webGroup.isNull());
    EXPECT_EQ(h.currentScene(), "quiz");

    g.formGroup = new Group(h.stage().root());
    h.pressBack();
    EXPECT_TRUE(g.formGroup.isNull());

    // With the overlays gone, the same key now reaches the quiz, which asks first and goes to
    // previousPage on YES.
    h.pressBack();
    EXPECT_EQ(prompts("是否要結束測驗?"), 1);
    EXPECT_EQ(h.currentScene(), "quiz");
    ASSERT_TRUE(h.tap("YES"));
    EXPECT_EQ(h.currentScene(), "level1");
}

TEST_F(BackKeyTest, QuizPromptAnsweredAfterLeavingTheQuizDoesNothing)
{
    g.previousPage = "level1";
    h.composer().gotoScene("quiz");
    h.pressBack();
    // Differs from the scene opened next on purpose: if the stale YES still navigated, the app
    // would land on level0 and the last check would fail.
    g.previousPage = "level0";
    h.composer().gotoScene("level1"); // the prompt survives the scene change
    EXPECT_EQ(prompts("是否要結束測驗?"), 1);
    ASSERT_TRUE(h.tap("YES"));
    EXPECT_EQ(h.currentScene(), "level1");
}

TEST_F(BackKeyTest, OtherwiseGoesToThePreviousPage)
{
    // The app is on the book list, as in the first back key test, but now has a previous page to
    // go to, so the key leads there without a prompt.
    g.previousPage = "level1";
    h.pressBack();
    EXPECT_EQ(h.currentScene(), "level1");
}

} // namespace
