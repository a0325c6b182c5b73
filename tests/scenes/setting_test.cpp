// The settings screen on the real app booted headless: what a new installation shows and
// leaves, every row's action and its key file, the number wheel, dark mode, and the settings
// reaching the question screen through the real chapter list and quiz launch.

#include "harness/harness.h"
#include "lib/chapterList.h"
#include "lib/inputData.h"
#include "platform/stage.h"
#include "platform/widgets/pickerwheel.h"
#include "platform/widgets/scrollview.h"
#include "scenes/quiz.h"
#include "scenes/setting.h"
#include "settingDriver.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
namespace cl = vastelo::chapterList;

namespace {

const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kBakery = QStringLiteral("烘焙食品");
using vastelo::test::Files;
using vastelo::test::openSettings;
using Options = Harness::Options;

Options options(Files files = {}, Profile profile = Profile::Android)
{
    return vastelo::test::settingOptions(std::move(files), profile);
}

SettingScene *settings(Harness &h)
{
    return vastelo::test::settingScene(h);
}

bool tapRow(Harness &h, int n)
{
    return vastelo::test::tapSettingRow(h, n);
}

/// Whether the checkbox of row `n` shows its filled square.
bool checked(Harness &h, int n)
{
    return h.find(QStringLiteral("settingCheck%1").arg(n)) != nullptr;
}

QString label(Harness &h, int n)
{
    DisplayObject *o = h.find(QStringLiteral("settingLabel%1").arg(n));
    return o ? o->text() : QStringLiteral("<row %1 not shown>").arg(n);
}

} // namespace

TEST(SettingScreen, NewInstallationShowsTheDefaultsAndFillsTheTwoUnsetKeys)
{
    Harness h(options());
    openSettings(h);
    const QStringList labels{"主題顏色",
                             "星星圖示",
                             "成就獎勵",
                             "黑底模式",
                             "隨機順序出題",
                             "自動將答錯的題目加到愛心",
                             "答題後自動跳到下一題",
                             "隨機選項順序",
                             "直接顯示正確答案",
                             "隨機試題的題數",
                             "更多工具"};
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(label(h, n), labels[n - 1]) << "row " << n;
    struct Row {
        int n;
        bool on;
    } rows[] = {{4, false}, {5, true}, {6, false}, {7, false}, {8, true}, {9, false}};
    for (const Row &r : rows)
        EXPECT_EQ(checked(h, r.n), r.on) << "row " << r.n;
    ASSERT_NE(h.find("quizNumber"), nullptr);
    EXPECT_EQ(h.find("quizNumber")->text(), "80");
    EXPECT_EQ(h.readDocument("autoNextQuestionType"), "1");
    EXPECT_EQ(h.readDocument("setting_quiz_number"), "80");
    EXPECT_EQ(h.readDocument("setting_random_answer"), "0") << "written by every start";
    EXPECT_EQ(h.find("settingRow10"), h.findAll("settingRow10").front())
        << "row 10 has only the button over its number";
}

TEST(SettingScreen, RowsAreCloserOnScreensWiderThanTall)
{
    // The window's shape sets the aspect factor: tall phones and the normal 2:3 screen keep
    // the 42r pitch, a wide screen (aspect factor above 1) packs the rows 32r apart.
    struct Case {
        QSize window;
        double pitch, labelSize;
        const char *shot;
    } cases[] = {{{640, 960}, 42, 15 * 0.93, nullptr},
                 {{540, 1170}, 42, 15 * 0.93, nullptr},
                 {{900, 900}, 32, 15 * 0.79, "setting_android_wide"}};
    for (const Case &c : cases) {
        Harness::Options o = options();
        o.beforeStart = [size = c.window](App &app) {
            app.stage().window()->resize(size);
            QCoreApplication::processEvents();
        };
        Harness h(o);
        openSettings(h);
        const double r = h.stage().metrics().aspectFactor;
        const double y1 = h.find("settingRow1")->contentBounds().center().y();
        const double y2 = h.find("settingRow2")->contentBounds().center().y();
        EXPECT_NEAR(y2 - y1, c.pitch * r, 1e-6) << c.window.width() << "x" << c.window.height();
        auto *text = qobject_cast<Text *>(h.find("settingLabel1"));
        ASSERT_NE(text, nullptr);
        EXPECT_DOUBLE_EQ(text->fontSize(), c.labelSize);
        if (c.shot)
            h.screenshot(c.shot);
    }
}

TEST(SettingScreen, EachCheckboxFlipsAndWritesItsValue)
{
    struct Case {
        int row;
        const char *key, *firstTap, *secondTap;
    } cases[] = {
        {5, "setting_random", "1", "0"},     {6, "autoSaveWrong", "1", "0"},
        {7, "autoNextQuestion", "1", "0"},   {8, "setting_random_answer", "1", "0"},
        {9, "setting_showAnswer", "1", "0"},
    };
    Harness h(options());
    openSettings(h);
    for (const Case &c : cases) {
        const bool before = checked(h, c.row);
        ASSERT_TRUE(tapRow(h, c.row)) << c.key;
        EXPECT_NE(checked(h, c.row), before) << c.key;
        EXPECT_EQ(h.readDocument(c.key), QByteArray(c.firstTap)) << c.key;
        ASSERT_TRUE(tapRow(h, c.row));
        EXPECT_EQ(checked(h, c.row), before) << c.key;
        EXPECT_EQ(h.readDocument(c.key), QByteArray(c.secondTap)) << c.key;
    }
    // The settings stay when the screen is built again.
    ASSERT_TRUE(tapRow(h, 6));
    ASSERT_TRUE(h.tap("backBtn"));
    ASSERT_EQ(h.currentScene(), "level0");
    ASSERT_TRUE(h.tap("settingButton"));
    EXPECT_TRUE(checked(h, 6));
}

TEST(SettingScreen, ModeButtonTwiceReturnsToTheFirstLabel)
{
    Harness h(options());
    openSettings(h);
    ASSERT_TRUE(h.tap("autoNextMode"));
    EXPECT_EQ(label(h, 7), "答對時自動跳到下一題");
    EXPECT_EQ(h.readDocument("autoNextQuestionType"), "2");
    EXPECT_FALSE(checked(h, 7)) << "the checkbox is not touched";
    ASSERT_TRUE(h.tap("autoNextMode"));
    EXPECT_EQ(label(h, 7), "答題後自動跳到下一題");
    EXPECT_EQ(h.readDocument("autoNextQuestionType"), "1");

    // A drag that starts on the mode button scrolls the rows instead.
    const QPointF p = h.find("autoNextMode")->contentBounds().center();
    const double before = settings(h)->scrollView()->contentPosition();
    h.drag(p, p - QPointF(0, 60));
    h.advance(500);
    EXPECT_LT(settings(h)->scrollView()->contentPosition(), before);
    EXPECT_EQ(h.readDocument("autoNextQuestionType"), "1") << "the drag switched nothing";

    // A stored mode 2 shows its label when the screen is built.
    Harness again(options({{"autoNextQuestionType", "2"}}));
    openSettings(again);
    EXPECT_EQ(label(again, 7), "答對時自動跳到下一題");
}

TEST(SettingScreen, WheelStartsOnTheStoredValueAndAnyTouchOutsideCommits)
{
    Harness h(options({{"setting_quiz_number", "30"}}));
    openSettings(h);
    EXPECT_EQ(h.find("quizNumber")->text(), "30");
    ASSERT_TRUE(tapRow(h, 10));
    PickerWheel *wheel = settings(h)->wheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->currentValue(), "30");
    EXPECT_NEAR(wheel->contentBounds().top(), 480 - 160, 0.5) << "at the bottom of the screen";

    // Touching the wheel turns it and commits nothing.
    const QPointF mid = wheel->contentBounds().center();
    h.drag(mid, mid - QPointF(0, 64), 8, 300);
    h.advance(1500);
    const QString turned = wheel->currentValue();
    EXPECT_GT(turned.toInt(), 30) << "dragged up to a larger size";
    EXPECT_EQ(h.readDocument("setting_quiz_number"), "30");

    // A touch on a row behind the wheel only closes it, with the value shown.
    const QByteArray random = h.readDocument("setting_random");
    h.tapAt(h.find("settingRow5")->contentBounds().center());
    EXPECT_EQ(settings(h)->wheel(), nullptr);
    EXPECT_EQ(h.readDocument("setting_quiz_number"), turned.toUtf8());
    EXPECT_EQ(h.find("quizNumber")->text(), turned);
    EXPECT_EQ(h.readDocument("setting_random"), random) << "the touch reached no row";

    // A value that is none of the wheel's opens it at 80; closing at once stores 80.
    Harness odd(options({{"setting_quiz_number", "35"}}));
    openSettings(odd);
    ASSERT_TRUE(tapRow(odd, 10));
    ASSERT_NE(settings(odd)->wheel(), nullptr);
    EXPECT_EQ(settings(odd)->wheel()->currentValue(), "80");
    odd.tapAt({160, 100});
    EXPECT_EQ(odd.readDocument("setting_quiz_number"), "80");
}

TEST(SettingScreen, RandomOptionOrderOffLastsUntilTheNextStart)
{
    Harness h(options());
    openSettings(h);
    ASSERT_TRUE(tapRow(h, 8));
    EXPECT_FALSE(checked(h, 8));
    const QByteArray stored = h.readDocument("setting_random_answer");
    EXPECT_EQ(stored, "1");

    // The next start finds the file as this run left it.
    Harness restarted(options({{"setting_random_answer", stored}}));
    openSettings(restarted);
    EXPECT_TRUE(checked(restarted, 8));
    EXPECT_EQ(restarted.readDocument("setting_random_answer"), "0");

    // The desktop build fixes both orders at every start.
    Harness desktop(options({}, Profile::Win));
    openSettings(desktop);
    EXPECT_FALSE(checked(desktop, 5));
    EXPECT_FALSE(checked(desktop, 8));
}

TEST(SettingScreen, DarkModeRebuildsTheScreenAtOnce)
{
    Harness h(options());
    openSettings(h);
    const Color lightPanel = h.stage().backgroundColor();
    ASSERT_TRUE(tapRow(h, 4));
    h.advance(16);
    EXPECT_EQ(h.currentScene(), "setting");
    EXPECT_EQ(h.readDocument("page07_mode11"), "0.95");
    EXPECT_TRUE(h.app().globals().darkMode());
    EXPECT_NEAR(*h.app().globals().mainBgColor, 0.05, 1e-12);
    EXPECT_EQ(h.stage().backgroundColor(), Color::rgb255(25, 28, 40));
    EXPECT_TRUE(checked(h, 4)) << "the rebuilt screen shows the mode on";
    auto *panel = qobject_cast<Image *>(h.find("settingPanel"));
    ASSERT_NE(panel, nullptr);
    h.screenshot("setting_darkmode_switched");
    EXPECT_TRUE(h.native().darkMode()) << "the native alerts follow";

    ASSERT_TRUE(tapRow(h, 4));
    h.advance(16);
    EXPECT_EQ(h.readDocument("page07_mode11"), "0");
    EXPECT_FALSE(h.app().globals().darkMode());
    EXPECT_EQ(h.stage().backgroundColor(), lightPanel);
    EXPECT_FALSE(checked(h, 4));
}

TEST(SettingScreen, RowsLeadToTheirScreensAndBackComesHere)
{
    struct Case {
        int row;
        const char *scene;
        int select; // UI_settingSelect after the tap; 0: not set by this row
    } cases[] = {
        {1, "UI_setting1", 1}, {2, "UI_setting1", 2}, {3, "achievement", 0}, {11, "moreApp", 0}};
    Harness h(options());
    openSettings(h);
    for (const Case &c : cases) {
        ASSERT_TRUE(tapRow(h, c.row)) << c.row;
        EXPECT_EQ(h.currentScene(), c.scene) << c.row;
        if (c.select) {
            EXPECT_EQ(h.app().globals().UI_settingSelect, c.select);
        }
        EXPECT_FALSE(h.composer().hasScene("setting")) << "the settings go when left";
        EXPECT_TRUE(h.pressBack());
        h.advance(16);
        ASSERT_EQ(h.currentScene(), "setting") << "the back key returns from " << c.scene;
    }
    ASSERT_TRUE(h.tap("意見回饋"));
    EXPECT_EQ(h.currentScene(), "forms");
    ASSERT_TRUE(h.tap("返 回"));
    EXPECT_EQ(h.currentScene(), "setting");
    EXPECT_TRUE(h.pressBack());
    h.advance(16);
    EXPECT_EQ(h.currentScene(), "level0") << "the back key leads to the book list";
    ASSERT_TRUE(h.tap("settingButton"));
    ASSERT_TRUE(h.tap("backBtn"));
    EXPECT_EQ(h.currentScene(), "level0") << "and so does the back button";
}

namespace {

/// The road from the settings to the first chapter of the bakery book.
struct QuizRoad {
    Harness h;
    explicit QuizRoad(Files files = {}) : h(options(std::move(files))) { openSettings(h); }

    Globals &g() { return h.app().globals(); }
    std::vector<cl::Chapter> chapters()
    {
        Globals copy = g();
        copy.select0 = kLevelC;
        copy.select1 = kBakery;
        QuestionsByChapter byChapter = inputData::examinationQuestions(copy);
        return cl::bookChapters(g().input_level0ccc, kLevelC, kBakery, byChapter);
    }
    /// Back to the book list, into the book, and a tap on the row labelled `row`.
    void startQuiz(const QString &row)
    {
        ASSERT_TRUE(h.tap("backBtn"));
        ASSERT_TRUE(h.tap("bookCard:" + kBakery));
        ASSERT_EQ(h.currentScene(), "level1");
        ASSERT_TRUE(h.tap(row)) << row.toStdString();
        h.advance(300);
        ASSERT_EQ(h.currentScene(), "quiz");
    }
    QuizScene *quiz() { return dynamic_cast<QuizScene *>(h.composer().scene("quiz")); }
    const Question &shown() { return g().quizArray.at(std::size_t(quiz()->run().nowNum - 1)); }
    QStringList ids()
    {
        QStringList out;
        for (const Question &q : g().quizArray)
            out << q.N;
        return out;
    }
};

} // namespace

TEST(SettingsReachTheQuiz, RandomOrderOffAsksTheChapterInBankOrder)
{
    QuizRoad on;
    const std::vector<cl::Chapter> chapters = on.chapters();
    ASSERT_FALSE(chapters.empty());
    QStringList bankOrder;
    for (const Question &q : chapters.front().questions)
        bankOrder << q.N;
    ASSERT_GE(bankOrder.size(), 5);
    on.startQuiz(chapters.front().record.A);
    EXPECT_NE(on.ids(), bankOrder) << "random order, the default, shuffles the chapter";

    QuizRoad off;
    ASSERT_TRUE(tapRow(off.h, 5));
    off.startQuiz(chapters.front().record.A);
    EXPECT_EQ(off.ids(), bankOrder);
}

TEST(SettingsReachTheQuiz, ShowAnswerOpensTheQuestionsAnswered)
{
    QuizRoad road;
    ASSERT_TRUE(tapRow(road.h, 9));
    road.startQuiz(road.chapters().front().record.A);
    EXPECT_GE(road.h.findAll("rightMark").size(), 1) << "marked before any answer";
    EXPECT_EQ(road.h.findAll("wrongMark").size(), 0);
}

TEST(SettingsReachTheQuiz, AutoHeartGivesAWrongAnswerAHeart)
{
    QuizRoad road;
    ASSERT_TRUE(tapRow(road.h, 6));
    ASSERT_TRUE(tapRow(road.h, 8)); // fixed option order: "(A)" is option A
    road.startQuiz(road.chapters().front().record.A);
    const Question q = road.shown();
    const QChar wrong = q.R.front() == 'A' ? 'B' : 'A';
    ASSERT_TRUE(road.h.tap(QStringLiteral("(%1)").arg(wrong)));
    const QJsonObject hearts =
        QJsonDocument::fromJson(road.h.readDocument("pastExam.json")).object();
    EXPECT_EQ(hearts.value(q.N).toInt(), 1) << q.N.toStdString();
}

TEST(SettingsReachTheQuiz, TheWheelSetsTheSizeOfTheRandomQuiz)
{
    QuizRoad road;
    ASSERT_TRUE(tapRow(road.h, 10));
    settings(road.h)->wheel()->selectIndex(1); // 20
    road.h.advance(50);
    road.h.tapAt({160, 100});
    ASSERT_EQ(road.h.readDocument("setting_quiz_number"), "20");
    road.startQuiz(QStringLiteral("隨機試題"));
    EXPECT_EQ(road.g().quizArray.size(), 20u);
}
