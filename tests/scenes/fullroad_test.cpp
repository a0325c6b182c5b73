// The screens together, driven as a user drives them on the real app booted headless: the
// category menu, the book list, the chapter list, the question screen, the results screen and
// the statistics screen, on the real banks and the real files of the documents directory.

#include "harness/harness.h"
#include "lib/chapterList.h"
#include "lib/inputData.h"
#include "lib/quizRules.h"
#include "platform/widgets/button.h"
#include "scenes/quiz.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
namespace cl = vastelo::chapterList;

namespace {

const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kBakery = QStringLiteral("烘焙食品");
const QString kEndPrompt = QStringLiteral("是否要結束測驗?");
const QString kContinue = QStringLiteral("繼 續 測 驗");

using Files = std::vector<std::pair<QString, QByteArray>>;

Harness::Options options(Files files = {}, Profile profile = Profile::Android, bool dark = false)
{
    Harness::Options o;
    o.files = std::move(files);
    o.profile = profile;
    if (dark)
        o.files.emplace_back(QStringLiteral("page07_mode11"), QByteArray("0.95"));
    return o;
}

/// The category already chosen, as after an earlier visit.
Files chosenCategory()
{
    return {{QStringLiteral("select0"), kLevelC.toUtf8()}};
}

QJsonValue document(Harness &h, const QString &name)
{
    return QJsonDocument::fromJson("[" + h.readDocument(name) + "]").array().at(0);
}

/// A user on the real app, with the steps of the roads as small verbs.
struct User {
    explicit User(Harness::Options o) : h(std::move(o)) {}

    Globals &g() { return h.app().globals(); }
    std::string screen() { return h.visibleTexts().join(" | ").toStdString(); }

    QuizScene *quiz() { return dynamic_cast<QuizScene *>(h.composer().scene("quiz")); }
    const Question &shownQuestion()
    {
        return g().quizArray.at(std::size_t(quiz()->run().nowNum - 1));
    }
    QString counter()
    {
        DisplayObject *o = h.find(QStringLiteral("quizCounter"));
        return o ? o->text() : QString();
    }
    QString textOf(const QString &name)
    {
        DisplayObject *o = h.find(name);
        return o ? o->text() : QStringLiteral("<%1 not shown>").arg(name);
    }

    /// The book's chapters as the chapter list forms them from the bank.
    std::vector<cl::Chapter> chapters()
    {
        Globals copy = g();
        copy.select0 = kLevelC;
        copy.select1 = kBakery;
        QuestionsByChapter byChapter = inputData::examinationQuestions(copy);
        return cl::bookChapters(g().input_level0ccc, kLevelC, kBakery, byChapter);
    }
    QString starSummaryFile()
    {
        return cl::starSummaryFile(cl::bookCode(g().input_level0ccc, kLevelC, kBakery));
    }

    /// The display label, "(A)" to "(F)", under which the shown question offers the option
    /// with record letter `letter`; empty when the question has no such option.
    QString labelOf(QChar letter)
    {
        const QuizRun &run = quiz()->run();
        const std::vector<int> &order = run.optionOrder.at(std::size_t(run.nowNum - 1));
        for (std::size_t p = 0; p < order.size(); ++p)
            if (QChar('A' + order[p] - 1) == letter)
                return quizRules::displayLabel(int(p));
        return {};
    }
    /// Taps the option row shown under `label`, as a finger on its "(X)".
    bool tapLabel(const QString &label)
    {
        DisplayObject *o = h.find(label);
        if (!o)
            return false;
        h.tapAt(o->contentBounds().center());
        return true;
    }
    /// The right option of the shown question, found from its `R` and the displayed order.
    bool answerRight() { return tapLabel(labelOf(shownQuestion().R.front())); }
    /// Any option of the shown question that is not its `R`; returns its record letter.
    QChar answerWrong()
    {
        const Question &q = shownQuestion();
        for (QChar l : {'A', 'B', 'C', 'D'})
            if (l != q.R.front() && !q.option(l).isEmpty())
                return tapLabel(labelOf(l)) ? l : QChar();
        return {};
    }
    /// The record letters of the option rows that carry `mark` ("rightMark", "wrongMark").
    QString marked(const QString &mark)
    {
        QString letters;
        for (QChar l : {'A', 'B', 'C', 'D', 'E', 'F'}) {
            DisplayObject *row = h.find(QStringLiteral("option") + l);
            if (!row)
                continue;
            for (DisplayObject *m : h.findAll(mark))
                if (row->contentBounds().contains(m->contentBounds().center()))
                    letters += l;
        }
        return letters;
    }
    int earnedStars() { return h.findAll(QStringLiteral("earnedStar")).size(); }
    void shot(const QString &name)
    {
        if (!screenshots.isEmpty())
            h.screenshot(screenshots + name);
    }

    Harness h;
    QString screenshots; ///< prefix of this road's screenshots; none when empty
};

/// The road of one quiz, from the first start to the chapter list that shows its stars.
void firstQuizRoad(User &u)
{
    Harness &h = u.h;
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "covermenu") << "a first start opens the category menu";
    EXPECT_FALSE(h.find("backBtn")) << "no back button before a category was chosen";
    u.shot("01_covermenu");

    ASSERT_TRUE(h.tap(kLevelC)) << u.screen();
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level0") << "a picked category opens its books";
    EXPECT_EQ(h.readDocument("select0"), kLevelC.toUtf8()) << "the choice is stored";
    EXPECT_EQ(u.textOf("percent:" + kBakery), "0%") << "no stars earned yet";
    u.shot("02_level0");

    ASSERT_TRUE(h.tap("bookCard:" + kBakery)) << u.screen();
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1") << "a released card opens its chapters";
    EXPECT_EQ(document(h, "select1.json").toObject().value(kLevelC), kBakery);
    EXPECT_FALSE(h.find("continueButton")) << "nothing to continue on a first quiz";
    const std::vector<cl::Chapter> chapters = u.chapters();
    ASSERT_FALSE(chapters.empty());
    const cl::Chapter &first = chapters.front();
    ASSERT_GE(first.questions.size(), 2u);
    const int chapterMax = 3 * int(first.questions.size());
    EXPECT_EQ(document(h, u.starSummaryFile()).toObject().value("starCount").toInt(-1), 0)
        << "the summary is written on entry";
    u.shot("03_level1");

    ASSERT_TRUE(h.tap(first.record.A)) << u.screen();
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz") << "a tapped chapter row starts its quiz";
    ASSERT_TRUE(u.quiz());
    const int n = int(u.g().quizArray.size());
    EXPECT_EQ(n, int(first.questions.size())) << "the whole chapter is asked";
    EXPECT_EQ(u.counter(), QStringLiteral("1/%1").arg(n));
    EXPECT_EQ(u.textOf("quizTitle"), first.record.Title + " " + kBakery);
    u.shot("04_quiz_first");

    const Question q1 = u.shownQuestion();
    ASSERT_TRUE(u.answerRight()) << u.screen();
    EXPECT_EQ(u.marked("rightMark"), q1.R) << "the right answer is marked on its own row";
    EXPECT_EQ(u.marked("wrongMark"), "");
    EXPECT_EQ(u.earnedStars(), 1) << "the first right answer earns a star";
    EXPECT_EQ(document(h, "saveProgress.json").toObject().value(q1.N).toInt(), 1);
    u.shot("05_quiz_right");

    ASSERT_TRUE(h.tap("下一題"));
    EXPECT_EQ(u.counter(), QStringLiteral("2/%1").arg(n));
    const Question q2 = u.shownQuestion();
    const QChar chosen = u.answerWrong();
    ASSERT_FALSE(chosen.isNull()) << u.screen();
    EXPECT_EQ(u.marked("wrongMark"), QString(chosen)) << "the chosen wrong row is marked";
    EXPECT_EQ(u.marked("rightMark"), q2.R) << "and the right row is shown";
    EXPECT_EQ(u.g().rightNum, 1);
    EXPECT_EQ(u.g().wrongNum, 1);
    u.shot("06_quiz_wrong");

    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.find(kEndPrompt)) << "ending asks first";
    u.shot("07_quiz_end_prompt");
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "gameover") << "YES ends on the results screen";
    EXPECT_EQ(u.textOf("gameoverScore"), "50") << "one right of two";
    EXPECT_EQ(u.textOf("rightCount"), "1");
    EXPECT_EQ(u.textOf("wrongCount"), "1");
    EXPECT_EQ(u.textOf("starChange"), "+1");
    EXPECT_EQ(u.textOf("starCount"), QStringLiteral("0/%1").arg(chapterMax))
        << "the count starts at the chapter's stars before the quiz";
    u.shot("08_gameover_start");
    h.advance(1000 + 100);
    EXPECT_EQ(u.textOf("starCount"), QStringLiteral("1/%1").arg(chapterMax))
        << "a second later the new star is counted in";
    u.shot("09_gameover_counted");
    const QJsonArray record =
        document(h, "statistics.json").toObject().value(kLevelC + "_" + kBakery).toArray();
    ASSERT_EQ(record.size(), 1) << "the result is recorded for the book";
    EXPECT_EQ(record[0].toObject().value("n").toString(), first.record.Title);
    EXPECT_EQ(record[0].toObject().value("r").toInt(), 1);
    EXPECT_EQ(record[0].toObject().value("w").toInt(), 1);

    ASSERT_TRUE(h.tap("返 回"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1") << "the results lead back to the chapter list";
    EXPECT_FALSE(h.find(kContinue)) << "a finished quiz cannot be continued";
    const QJsonObject summary = document(h, u.starSummaryFile()).toObject();
    EXPECT_EQ(summary.value("starCount").toInt(), 1) << "the summary holds the new star";
    EXPECT_EQ(summary.value("starCount" + first.record.P).toInt(), 1);
    EXPECT_EQ(summary.value("allStarCount" + first.record.P).toInt(), chapterMax);
    EXPECT_TRUE(h.find(QString::number(100 / chapterMax) + "%")) << u.screen();
    u.shot("10_level1_after");

    ASSERT_TRUE(h.tap("statisticsButton"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "statistics") << "the book now has a record";
    EXPECT_TRUE(h.find(first.record.Title)) << u.screen();
    EXPECT_TRUE(h.find("50%")) << "the share of the one result: " << u.screen();
    u.shot("11_statistics");

    ASSERT_TRUE(h.tap("backBtn"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1") << "statistics go back to the chapter list";
    ASSERT_TRUE(h.tap("backBtn"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level0") << "the chapter list goes back to the book list";
    const int all = summary.value("allStarCount").toInt();
    ASSERT_GT(all, 0);
    const int p = 100 / all;
    EXPECT_EQ(u.textOf("percent:" + kBakery), QString::number(p) + "%")
        << "the card reads the new summary";
    u.shot("12_level0_after");
}

TEST(FullRoad, OneQuizFromTheFirstStartToTheChapterListShowingItsStars)
{
    User u(options());
    u.screenshots = QStringLiteral("road_android_");
    firstQuizRoad(u);
}

TEST(FullRoad, OneQuizInDarkMode)
{
    User u(options({}, Profile::Android, true));
    u.screenshots = QStringLiteral("road_android_dark_");
    firstQuizRoad(u);
}

} // namespace
