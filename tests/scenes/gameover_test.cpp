// The results screen on the real app booted headless: score and praise, bars, time taken, the
// star count, the record in "statistics.json", the resume files, and its three buttons.

#include "harness/harness.h"
#include "lib/store.h"
#include "platform/widgets/button.h"
#include "scenes/placeholder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

using namespace platform;
using vastelo::Globals;
using vastelo::Question;
using vastelo::test::Harness;

namespace {

const QString kCategory = QStringLiteral("丙級檢定題庫");
const QString kBook = QStringLiteral("工業配線");
const QString kChapter = QStringLiteral("第一章 電學");
const QString kBookKey = kCategory + "_" + kBook;

Question question(int i)
{
    Question q;
    q.N = QString::number(90000 + i);
    q.Z = QStringLiteral("1");
    q.Q = QStringLiteral("第%1題的題目").arg(i);
    q.A = QStringLiteral("甲");
    q.B = QStringLiteral("乙");
    q.C = QStringLiteral("丙");
    q.D = QStringLiteral("丁");
    q.R = QStringLiteral("A");
    return q;
}

std::vector<Question> questions(int from, int count)
{
    std::vector<Question> out;
    for (int i = 0; i < count; ++i)
        out.push_back(question(from + i));
    return out;
}

QStringList ids(const std::vector<Question> &list)
{
    QStringList out;
    for (const Question &q : list)
        out << q.N;
    return out;
}

/// A finished quiz as the question screen hands it over.
struct FinishedRun {
    int right = 17, wrong = 3;
    int addStar = 0;
    int questions = 20;
    int wrongListed = 3; ///< questions in the wrong list
    int stars = 10, starsAll = 60;
    qint64 seconds = 75; ///< time taken
    QString select2Title = kChapter;
};

Harness::Options options(Profile profile = Profile::Android, bool dark = false,
                         std::vector<std::pair<QString, QByteArray>> files = {})
{
    Harness::Options o;
    o.profile = profile;
    o.files = std::move(files);
    if (dark)
        o.files.emplace_back(QStringLiteral("page07_mode11"), QByteArray("0.95"));
    return o;
}

/// Boots to the first screen, sets the run's shared values and enters the results screen.
/// The clock is not moved after the entry, so the star count's timers start at now().
void enterResults(Harness &h, const FinishedRun &run)
{
    h.advance(500);
    Globals &g = h.app().globals();
    g.select0 = kCategory;
    g.select1 = kBook;
    g.select2Title = run.select2Title;
    g.quizArray = questions(1, run.questions);
    g.wrongQuizArray = questions(1, run.wrongListed);
    g.rightNum = run.right;
    g.wrongNum = run.wrong;
    g.addStar = run.addStar;
    g.gameoverStarCount = run.stars;
    g.gameoverStarCountAll = run.starsAll;
    g.quizStartTime = std::floor(h.clock().now() / 1000) - double(run.seconds);
    h.composer().gotoScene(QStringLiteral("gameover"));
    ASSERT_EQ(h.currentScene(), "gameover");
}

QString textOf(Harness &h, const QString &name)
{
    DisplayObject *o = h.find(name);
    return o ? o->text() : QStringLiteral("<%1 not shown>").arg(name);
}

QJsonObject statistics(Harness &h)
{
    return QJsonDocument::fromJson(h.readDocument(QStringLiteral("statistics.json"))).object();
}

QJsonObject result(const QString &n, int r, int w, const QString &t = "2026-01-02 03:04")
{
    return QJsonObject{{"n", n}, {"r", r}, {"w", w}, {"t", t}};
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

/// The object named `name` inside `group`, shown or not.
DisplayObject *findIn(Group *group, const QString &name)
{
    for (DisplayObject *child : group->children()) {
        if (child->objectName() == name)
            return child;
        if (auto *sub = qobject_cast<Group *>(child))
            if (DisplayObject *found = findIn(sub, name))
                return found;
    }
    return nullptr;
}

TEST(Gameover, ScoreAndPraiseFollowTheAnswersGiven)
{
    struct Case {
        int right, wrong;
        QString score, praise;
        bool recorded;
    };
    const Case cases[] = {
        {17, 3, "85", "不錯喔！", true},   {10, 0, "100", "太棒了！", true},
        {100, 1, "100", "太棒了！", true}, {99, 1, "99", "不錯喔！", true},
        {2, 1, "67", "繼續加油！", true},  {0, 0, "0", "繼續加油！", false},
    };
    for (const Case &c : cases) {
        const QString input = QStringLiteral("%1 right, %2 wrong").arg(c.right).arg(c.wrong);
        Harness h(options());
        FinishedRun run;
        run.right = c.right;
        run.wrong = c.wrong;
        run.questions = std::max(1, c.right + c.wrong);
        run.wrongListed = c.wrong;
        enterResults(h, run);
        EXPECT_EQ(textOf(h, "gameoverScore"), c.score) << input.toStdString();
        EXPECT_EQ(textOf(h, "gameoverPraise"), c.praise) << input.toStdString();
        EXPECT_EQ(textOf(h, "rightCount"), QString::number(c.right)) << input.toStdString();
        EXPECT_EQ(textOf(h, "wrongCount"), QString::number(c.wrong)) << input.toStdString();
        EXPECT_EQ(statistics(h).contains(kBookKey), c.recorded) << input.toStdString();
    }
}

TEST(Gameover, RecordsTheResultFirstUnderTheBookInTheFileFormat)
{
    const QJsonObject before{
        {kBookKey, QJsonArray{result("第二章", 5, 5)}},
        {kCategory + "_室內配線", QJsonArray{result("第九章", 1, 1)}},
    };
    Harness h(options(Profile::Android, false, {{"statistics.json", json(before)}}));
    enterResults(h, FinishedRun{});
    const QJsonObject after = statistics(h);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.value(kCategory + "_室內配線"), before.value(kCategory + "_室內配線"));
    const QJsonArray list = after.value(kBookKey).toArray();
    ASSERT_EQ(list.size(), 2);
    const QJsonObject newest = list.at(0).toObject();
    EXPECT_EQ(newest.keys(), (QStringList{"n", "r", "t", "w"}));
    EXPECT_EQ(newest.value("n").toString(), kChapter);
    EXPECT_EQ(newest.value("r").toInt(), 17);
    EXPECT_EQ(newest.value("w").toInt(), 3);
    EXPECT_TRUE(newest.value("r").isDouble() && newest.value("w").isDouble());
    const QString t = newest.value("t").toString();
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$").match(t).hasMatch())
        << t.toStdString();
    EXPECT_EQ(t, h.clock().localDateTime().toString("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(list.at(1).toObject(), result("第二章", 5, 5));
}

TEST(Gameover, AThirtyFirstResultDropsTheOldest)
{
    QJsonArray full;
    for (int i = 1; i <= 30; ++i)
        full.append(result(QStringLiteral("舊%1").arg(i), i, 0));
    Harness h(options(Profile::Android, false,
                      {{"statistics.json", json(QJsonObject{{kBookKey, full}})}}));
    enterResults(h, FinishedRun{});
    const QJsonArray list = statistics(h).value(kBookKey).toArray();
    ASSERT_EQ(list.size(), 30);
    EXPECT_EQ(list.at(0).toObject().value("n").toString(), kChapter);
    EXPECT_EQ(list.at(1).toObject().value("n").toString(), "舊1");
    EXPECT_EQ(list.at(29).toObject().value("n").toString(), "舊29");
}

TEST(Gameover, EnteringClosesTheRunButKeepsTheSetFile)
{
    const QByteArray set = "[{\"N\":\"90001\",\"Q\":\"q\",\"A\":\"a\",\"R\":\"A\"}]";
    Harness h(options(Profile::Android, false,
                      {{"continueQuiz.json", "{\"nowNum\":2,\"rightNum\":1}"},
                       {"wrongQuizArray.json", "[]"},
                       {"repliedOptions.json", "[1,null]"},
                       {"continueQuizSequence.json", "[[1,2,3,4]]"},
                       {"continueQuizArray.json", set}}));
    h.app().globals().continueQuizMode = true;
    enterResults(h, FinishedRun{});
    EXPECT_FALSE(h.app().globals().continueQuizMode);
    Store store(h.documentsDir());
    for (const char *file : {"continueQuiz.json", "wrongQuizArray.json", "repliedOptions.json",
                             "continueQuizSequence.json"})
        EXPECT_FALSE(store.loadJsonTable(file).has_value()) << file;
    EXPECT_EQ(h.readDocument("continueQuizArray.json"), set);
}

TEST(Gameover, TopBarShowsTheSetAndTheBook)
{
    struct Case {
        QString select2Title, select2, title;
    };
    const Case cases[] = {
        {kChapter, "", kChapter + " " + kBook},
        {"", "隨機試題", "隨機試題 " + kBook},
    };
    for (const Case &c : cases) {
        Harness h(options());
        h.app().globals().select2 = c.select2;
        FinishedRun run;
        run.select2Title = c.select2Title;
        enterResults(h, run);
        EXPECT_EQ(textOf(h, "topBarTitle"), c.title) << c.title.toStdString();
        EXPECT_EQ(statistics(h).value(kBookKey)[0].toObject().value("n").toString(),
                  c.title.section(' ', 0, -2))
            << c.title.toStdString();
    }
}

TEST(Gameover, TimeTakenInMinutesAndTwoDigitSeconds)
{
    const std::pair<qint64, QString> cases[] = {
        {0, "0:00"}, {7, "0:07"}, {750, "12:30"}, {4502, "75:02"}};
    for (const auto &[seconds, text] : cases) {
        Harness h(options());
        FinishedRun run;
        run.seconds = seconds;
        enterResults(h, run);
        EXPECT_EQ(textOf(h, "gameoverTime"), "測驗時間  " + text) << seconds;
    }
}

TEST(Gameover, BarsShowTheSharesOfTheSet)
{
    Harness h(options());
    FinishedRun run; // 17 right and 3 wrong of 20, 10 of 60 stars
    enterResults(h, run);
    DisplayObject *right = h.find("rightBar");
    DisplayObject *wrong = h.find("wrongBar");
    DisplayObject *stars = h.find("starBar");
    ASSERT_TRUE(right && wrong && stars) << h.visibleTexts().join(' ').toStdString();
    EXPECT_DOUBLE_EQ(right->width(), 135 * 17 / 20.0);
    EXPECT_DOUBLE_EQ(wrong->width(), 135 * 3 / 20.0);
    EXPECT_DOUBLE_EQ(stars->width(), 135 * 10 / 60.0);

    Harness none(options());
    run.right = 4;
    run.wrong = 0;
    run.wrongListed = 0;
    enterResults(none, run);
    EXPECT_EQ(none.find("wrongBar"), nullptr);
    ASSERT_NE(none.find("rightBar"), nullptr);
    EXPECT_DOUBLE_EQ(none.find("rightBar")->width(), 135 * 4 / 20.0);
}

TEST(Gameover, StarCountRunsInOneStepPer100MsAfterOneSecond)
{
    struct Case {
        int addStar;
        QString change;
        bool loss;
    };
    const Case cases[] = {{-4, "-4", true}, {3, "+3", false}, {0, "+0", false}};
    for (const Case &c : cases) {
        Harness h(options());
        FinishedRun run;
        run.addStar = c.addStar;
        enterResults(h, run);
        const std::string input = c.change.toStdString();
        // The shared count is final at once, so that a retry starts from it.
        EXPECT_EQ(h.app().globals().gameoverStarCount, 10 + c.addStar) << input;
        EXPECT_EQ(textOf(h, "starChange"), c.change) << input;
        auto *change = qobject_cast<Text *>(h.find("starChange"));
        ASSERT_NE(change, nullptr);
        // Gold for a gain, pink-red for a loss.
        EXPECT_EQ(change->color().g < 0.5, c.loss) << input;
        EXPECT_GT(change->color().r, 0.9) << input;

        EXPECT_EQ(textOf(h, "starCount"), "10/60") << input;
        h.advance(1000);
        EXPECT_EQ(textOf(h, "starCount"), "10/60") << input;
        const int step = c.addStar < 0 ? -1 : 1;
        for (int k = 1; k <= std::abs(c.addStar); ++k) {
            h.advance(99);
            EXPECT_EQ(textOf(h, "starCount"), QStringLiteral("%1/60").arg(10 + (k - 1) * step))
                << input << " step " << k;
            h.advance(1);
            const int shown = 10 + k * step;
            EXPECT_EQ(textOf(h, "starCount"), QStringLiteral("%1/60").arg(shown))
                << input << " step " << k;
            ASSERT_NE(h.find("starBar"), nullptr);
            EXPECT_DOUBLE_EQ(h.find("starBar")->width(), 135 * shown / 60.0) << input;
        }
        h.advance(3000);
        EXPECT_EQ(textOf(h, "starCount"), QStringLiteral("%1/60").arg(10 + c.addStar)) << input;
    }
}

TEST(Gameover, LeavingDuringTheStarCountStopsIt)
{
    Harness h(options());
    // A chapter list that leaves the results screen in place, so that its count can be read.
    h.composer().registerScene("level1", [&h] {
        return std::make_unique<vastelo::PlaceholderScene>(h.app().context(), "章節");
    });
    FinishedRun run;
    run.addStar = -4;
    enterResults(h, run);
    h.advance(1100);
    ASSERT_EQ(textOf(h, "starCount"), "9/60");
    ASSERT_TRUE(h.tap("返 回"));
    ASSERT_EQ(h.currentScene(), "level1");
    EXPECT_EQ(h.app().globals().gameoverStarCount, 6);
    h.advance(2000);
    Scene *results = h.composer().scene("gameover");
    ASSERT_NE(results, nullptr);
    DisplayObject *count = findIn(results->view(), "starCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "9/60");
}

TEST(Gameover, BackGoesToTheChapterList)
{
    Harness h(options());
    enterResults(h, FinishedRun{});
    EXPECT_EQ(h.app().globals().previousPage, "level1");
    ASSERT_TRUE(h.tap("返 回"));
    EXPECT_EQ(h.currentScene(), "level1");
}

TEST(Gameover, RetryTakesTheSameSetAsANewQuiz)
{
    Harness h(options());
    enterResults(h, FinishedRun{});
    const QStringList set = ids(h.app().globals().quizArray);
    ASSERT_TRUE(h.tap("再次測驗"));
    const Globals &g = h.app().globals();
    EXPECT_EQ(h.currentScene(), "quiz");
    EXPECT_EQ(ids(g.quizArray), set);
    EXPECT_FALSE(g.continueQuizMode);
    EXPECT_EQ(g.rightNum, 0);
    EXPECT_EQ(g.wrongNum, 0);
    EXPECT_EQ(g.addStar, 0);
    EXPECT_TRUE(g.wrongQuizArray.empty());
    EXPECT_EQ(g.gameoverStarCount, 10);
    EXPECT_FALSE(h.composer().hasScene("gameover"));
}

TEST(Gameover, ReviewAsksTheWrongAnswersAgain)
{
    Harness h(options());
    FinishedRun run;
    run.addStar = -2;
    enterResults(h, run);
    const QStringList wrong = ids(h.app().globals().wrongQuizArray);
    ASSERT_EQ(wrong.size(), 3);
    ASSERT_TRUE(h.tap("錯誤複習"));
    const Globals &g = h.app().globals();
    EXPECT_EQ(h.currentScene(), "quiz");
    EXPECT_EQ(ids(g.quizArray), wrong);
    EXPECT_EQ(g.select2Title, kChapter);
    EXPECT_EQ(g.gameoverStarCount, 8);
    EXPECT_EQ(g.gameoverStarCountAll, 60);
}

TEST(Gameover, ReviewIsDimmedAndDoesNothingWithoutWrongAnswers)
{
    Harness h(options());
    FinishedRun run;
    run.right = 20;
    run.wrong = 0;
    run.wrongListed = 0;
    enterResults(h, run);
    DisplayObject *label = h.find("錯誤複習");
    ASSERT_NE(label, nullptr);
    auto *button = qobject_cast<Button *>(label->parentGroup());
    ASSERT_NE(button, nullptr);
    EXPECT_DOUBLE_EQ(button->shape()->alpha(), 0.3);
    EXPECT_DOUBLE_EQ(button->labelText()->alpha(), 0.4);
    // The other buttons are not dimmed.
    auto *again = qobject_cast<Button *>(h.find("再次測驗")->parentGroup());
    ASSERT_NE(again, nullptr);
    EXPECT_DOUBLE_EQ(again->shape()->alpha(), 1);

    const QStringList set = ids(h.app().globals().quizArray);
    ASSERT_TRUE(h.tap("錯誤複習"));
    EXPECT_EQ(h.currentScene(), "gameover");
    EXPECT_EQ(ids(h.app().globals().quizArray), set);
}

TEST(Gameover, AReviewRecordsASecondResultUnderTheSameName)
{
    Harness h(options());
    enterResults(h, FinishedRun{});
    ASSERT_TRUE(h.tap("錯誤複習"));
    ASSERT_EQ(h.currentScene(), "quiz");
    // The review's own run, as the question screen leaves it.
    Globals &g = h.app().globals();
    g.rightNum = 2;
    g.wrongNum = 1;
    h.composer().gotoScene("gameover");
    ASSERT_EQ(h.currentScene(), "gameover");
    EXPECT_EQ(textOf(h, "gameoverScore"), "67");
    const QJsonArray list = statistics(h).value(kBookKey).toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toObject().value("n").toString(), kChapter);
    EXPECT_EQ(list.at(0).toObject().value("r").toInt(), 2);
    EXPECT_EQ(list.at(0).toObject().value("w").toInt(), 1);
    EXPECT_EQ(list.at(1).toObject().value("n").toString(), kChapter);
    EXPECT_EQ(list.at(1).toObject().value("r").toInt(), 17);
}

TEST(Gameover, AQuizEndedOnTheQuestionScreenArrivesWithItsRun)
{
    Harness h(options());
    h.advance(500);
    Globals &g = h.app().globals();
    g.select0 = kCategory;
    g.select1 = kBook;
    g.select2 = g.select2Title = kChapter;
    g.quizArray = questions(1, 2);
    g.gameoverStarCount = 0;
    g.gameoverStarCountAll = 6;
    g.continueQuizMode = false;
    h.composer().gotoScene("quiz");
    h.advance(16);
    ASSERT_EQ(h.currentScene(), "quiz");
    ASSERT_TRUE(h.tap("甲")) << h.visibleTexts().join(' ').toStdString(); // right
    ASSERT_TRUE(h.tap("下一題"));
    ASSERT_TRUE(h.tap("乙")); // wrong
    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.tap("YES"));
    ASSERT_EQ(h.currentScene(), "gameover");
    EXPECT_FALSE(h.composer().hasScene("quiz"));

    EXPECT_EQ(textOf(h, "gameoverScore"), "50");
    EXPECT_EQ(textOf(h, "gameoverPraise"), "繼續加油！");
    EXPECT_EQ(textOf(h, "rightCount"), "1");
    EXPECT_EQ(textOf(h, "wrongCount"), "1");
    EXPECT_EQ(textOf(h, "starChange"), "+1");
    EXPECT_EQ(textOf(h, "starCount"), "0/6");
    h.advance(1100);
    EXPECT_EQ(textOf(h, "starCount"), "1/6");
    EXPECT_EQ(textOf(h, "topBarTitle"), kChapter + " " + kBook);
    const QJsonObject newest = statistics(h).value(kBookKey)[0].toObject();
    EXPECT_EQ(newest.value("n").toString(), kChapter);
    EXPECT_EQ(newest.value("r").toInt(), 1);
    EXPECT_EQ(newest.value("w").toInt(), 1);
    EXPECT_FALSE(Store(h.documentsDir()).loadJsonTable("continueQuiz.json").has_value());

    ASSERT_TRUE(h.tap("錯誤複習"));
    EXPECT_EQ(h.currentScene(), "quiz");
    EXPECT_EQ(ids(g.quizArray), QStringList{"90002"});
}

TEST(Gameover, Screenshots)
{
    struct Shot {
        const char *name;
        FinishedRun run;
    };
    FinishedRun good;
    good.addStar = 3;
    FinishedRun poor;
    poor.right = 2;
    poor.wrong = 9;
    poor.questions = 11;
    poor.wrongListed = 9;
    poor.addStar = -4;
    poor.seconds = 754;
    FinishedRun perfect;
    perfect.right = 10;
    perfect.wrong = 0;
    perfect.questions = 10;
    perfect.wrongListed = 0;
    perfect.addStar = 10;
    perfect.stars = 20;
    perfect.starsAll = 30;
    const Shot shots[] = {{"good", good}, {"poor", poor}, {"perfect", perfect}};
    for (const auto &[profile, profileName] :
         {std::pair{Profile::Android, "android"}, std::pair{Profile::Win, "win"}}) {
        for (const bool dark : {false, true}) {
            for (const Shot &shot : shots) {
                Harness h(options(profile, dark));
                enterResults(h, shot.run);
                h.advance(3000);
                const QString name = QStringLiteral("gameover_%1_%2_%3")
                                         .arg(shot.name, profileName, dark ? "dark" : "light");
                EXPECT_FALSE(h.screenshot(name).isEmpty());
            }
        }
    }
}

} // namespace
