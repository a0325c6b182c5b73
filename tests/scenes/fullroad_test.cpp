// The screens together, driven as a user drives them on the real app booted headless: the
// category menu, the book list, the chapter list, the question screen, the results screen and
// the statistics screen, on the real banks and the real files of the documents directory.

#include "harness/harness.h"
#include "lib/chapterList.h"
#include "lib/inputData.h"
#include "lib/quizRules.h"
#include "platform/widgets/button.h"
#include "scenes/quiz.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
namespace cl = vastelo::chapterList;

namespace {

// These strings serve both as the texts by which the tests tap and find objects and as stored
// data: the category and book names are also the keys under which the choice and the statistics
// are kept in the files.
const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kBakery = QStringLiteral("烘焙食品");
const QString kEndPrompt = QStringLiteral("是否要結束測驗?");
const QString kContinue = QStringLiteral("繼 續 測 驗");

using Files = std::vector<std::pair<QString, QByteArray>>;

// With no files given the app boots as on a first start, with no category stored, so it opens on
// the category menu. Extra files are laid down before the boot.
Harness::Options options(Files files = {}, Profile profile = Profile::Android, bool dark = false)
{
    Harness::Options o;
    o.files = std::move(files);
    o.profile = profile;
    // The dark display is switched on through a stored setting like the others, so it is appended
    // to the files the caller passed and does not replace them.
    if (dark)
        o.files.emplace_back(QStringLiteral("page07_mode11"), QByteArray("0.95"));
    return o;
}

/// The category already chosen, as after an earlier visit.
Files chosenCategory()
{
    // The category is stored as bare UTF-8 text, not as JSON, which is why the tests compare this
    // file with readDocument() and not with document().
    return {{QStringLiteral("select0"), kLevelC.toUtf8()}};
}

QJsonValue document(Harness &h, const QString &name)
{
    // The brackets let a bare value such as a number parse like an object or array does. An empty
    // or malformed file gives an array without elements, so at(0) is Undefined: toObject() is then
    // empty and toInt() gives its default. A check for 0 therefore needs another default to tell
    // "zero" from "missing".
    return QJsonDocument::fromJson("[" + h.readDocument(name) + "]").array().at(0);
}

/// A user on the real app, with the steps of the roads as small verbs.
struct User {
    explicit User(Harness::Options o) : h(std::move(o)) {}

    Globals &g() { return h.app().globals(); }
    std::string screen() { return h.visibleTexts().join(" | ").toStdString(); }

    // Looked up anew on each call, because a scene change may replace the quiz. The result is null
    // when no quiz scene is found, so callers check the current scene before they use it.
    QuizScene *quiz() { return dynamic_cast<QuizScene *>(h.composer().scene("quiz")); }
    const Question &shownQuestion()
    {
        // nowNum counts from 1, so the third question is read at index 2. The returned reference
        // points into the app's own quizArray; a test that needs the question after another quiz
        // has been loaded must take a copy.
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
        // A missing object gives a text that names it, so the comparison fails with a readable
        // message and the test does not crash on a null pointer.
        return o ? o->text() : QStringLiteral("<%1 not shown>").arg(name);
    }

    /// The book's chapters as the chapter list forms them from the bank.
    std::vector<cl::Chapter> chapters()
    {
        // The category and book are set on a copy, so the chapters can be worked out without
        // changing what the app itself has selected.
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
        // optionOrder holds, for each question, the record numbers of its options in the order
        // shown, with A as 1. With the order 3, 1, 4, 2 the letter A is the value 1 at position 1,
        // so the label returned is that of the second row.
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
        // The tap lands on the middle of the label's content as drawn, so it goes through the same
        // hit testing as a finger. False means that the label is not on the screen.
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
        // The letters are tried from A and the first one that has a text and differs from the
        // first letter of R is tapped: with R "A" that is B. A null QChar tells the caller that no
        // option fitted or that the tap found no row, so callers check it before going on.
        const Question &q = shownQuestion();
        for (QChar l : {'A', 'B', 'C', 'D'})
            if (l != q.R.front() && !q.option(l).isEmpty())
                return tapLabel(labelOf(l)) ? l : QChar();
        return {};
    }
    /// The record letters of the option rows that carry `mark` ("rightMark", "wrongMark").
    QString marked(const QString &mark)
    {
        // Rows are visited by record letter from A to F, so the result does not depend on the
        // shuffled order on the screen and can be compared with R directly.
        QString letters;
        for (QChar l : {'A', 'B', 'C', 'D', 'E', 'F'}) {
            DisplayObject *row = h.find(QStringLiteral("option") + l);
            if (!row)
                continue;
            // The marks of all rows share one name, so a mark is assigned to the row whose bounds
            // contain its centre.
            for (DisplayObject *m : h.findAll(mark))
                if (row->contentBounds().contains(m->contentBounds().center()))
                    letters += l;
        }
        return letters;
    }
    int earnedStars() { return h.findAll(QStringLiteral("earnedStar")).size(); }
    void shot(const QString &name)
    {
        // A road that sets no prefix takes no screenshots, so the same steps can be shared by
        // tests with and without pictures.
        if (!screenshots.isEmpty())
            h.screenshot(screenshots + name);
    }

    Harness h;
    QString screenshots; ///< prefix of this road's screenshots; none when empty
};

/// The road of one quiz, from the first start to the chapter list that shows its stars.
void firstQuizRoad(User &u)
{
    // A failing ASSERT returns from this helper but not from the calling test. Both callers run it
    // as their last step, so nothing continues on a broken state.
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
    // The chosen book is stored per category: the file is an object with the category as key and
    // the book as value.
    EXPECT_EQ(document(h, "select1.json").toObject().value(kLevelC), kBakery);
    EXPECT_FALSE(h.find("continueButton")) << "nothing to continue on a first quiz";
    const std::vector<cl::Chapter> chapters = u.chapters();
    ASSERT_FALSE(chapters.empty());
    const cl::Chapter &first = chapters.front();
    // The road answers one question right and a second one wrong, so the chapter needs at least
    // two.
    ASSERT_GE(first.questions.size(), 2u);
    // Each question can earn three stars, so a chapter of 20 questions counts up to 60.
    const int chapterMax = 3 * int(first.questions.size());
    // The default of -1 makes the check fail when the file or the key is missing; with the usual
    // default of 0 an unwritten summary would pass as well.
    EXPECT_EQ(document(h, u.starSummaryFile()).toObject().value("starCount").toInt(-1), 0)
        << "the summary is written on entry";
    u.shot("03_level1");

    ASSERT_TRUE(h.tap(first.record.A)) << u.screen();
    // Opening a quiz is given more time than the 20 that the other scene changes get; the checks
    // below need the quiz fully shown.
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
    // The stars are kept per question, under its N, and not per chapter or per run.
    EXPECT_EQ(document(h, "saveProgress.json").toObject().value(q1.N).toInt(), 1);
    u.shot("05_quiz_right");

    ASSERT_TRUE(h.tap("下一題"));
    EXPECT_EQ(u.counter(), QStringLiteral("2/%1").arg(n));
    const Question q2 = u.shownQuestion();
    // The letter returned is the record letter, so it can be compared with marked() wherever the
    // shuffled order has put the row.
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
    // Ending takes two taps. The first one just opens the prompt, and the scene changes after YES.
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "gameover") << "YES ends on the results screen";
    // The score is taken over the answered questions, here 1 of 2, and not over all n of the
    // chapter; the same 50 holds for a chapter of any length.
    EXPECT_EQ(u.textOf("gameoverScore"), "50") << "one right of two";
    EXPECT_EQ(u.textOf("rightCount"), "1");
    EXPECT_EQ(u.textOf("wrongCount"), "1");
    EXPECT_EQ(u.textOf("starChange"), "+1");
    EXPECT_EQ(u.textOf("starCount"), QStringLiteral("0/%1").arg(chapterMax))
        << "the count starts at the chapter's stars before the quiz";
    u.shot("08_gameover_start");
    // The extra 100 carries the clock safely past the one second after which the star count is
    // raised.
    h.advance(1000 + 100);
    EXPECT_EQ(u.textOf("starCount"), QStringLiteral("1/%1").arg(chapterMax))
        << "a second later the new star is counted in";
    u.shot("09_gameover_counted");
    // Results are filed under the category and the book joined by an underscore, as a list with
    // one entry for each finished quiz.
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
    // Keys that end in the chapter's P hold the figures of that chapter, while the same keys
    // without it hold those of the whole book.
    EXPECT_EQ(summary.value("starCount" + first.record.P).toInt(), 1);
    EXPECT_EQ(summary.value("allStarCount" + first.record.P).toInt(), chapterMax);
    // The percentage is cut down to a whole number: one star of 60 gives 100 / 60, shown as 1%,
    // and one star of 120 gives 0%.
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
    // The total is the divisor of the next line, so an absent or zero value must stop the road
    // here.
    ASSERT_GT(all, 0);
    // One star has been earned in the whole book, so its share is 100 / all, rounded down. Even
    // after a right answer the card can read 0% when the book has more than 100 stars to earn.
    const int p = 100 / all;
    EXPECT_EQ(u.textOf("percent:" + kBakery), QString::number(p) + "%")
        << "the card reads the new summary";
    u.shot("12_level0_after");
}

TEST(FullRoad, OneQuizFromTheFirstStartToTheChapterListShowingItsStars)
{
    // No files are passed, which is what makes this a first start: the road has to pick a category
    // before it sees a book.
    User u(options());
    u.screenshots = QStringLiteral("road_android_");
    firstQuizRoad(u);
}

TEST(FullRoad, OneQuizInDarkMode)
{
    User u(options({}, Profile::Android, true));
    // Its own prefix keeps these pictures from overwriting those of the light road, which uses the
    // same picture names.
    u.screenshots = QStringLiteral("road_android_dark_");
    firstQuizRoad(u);
}


/// From the book list to the first question of the book's first chapter.
cl::Chapter openFirstChapter(User &u)
{
    // This helper returns a value, so it cannot use ASSERT and goes on after a failed check. The
    // tests therefore check again that the quiz is open before they touch it.
    Harness &h = u.h;
    h.advance(400);
    EXPECT_EQ(h.currentScene(), "level0") << "a chosen category starts on its books";
    EXPECT_TRUE(h.tap("bookCard:" + kBakery)) << u.screen();
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level1");
    const std::vector<cl::Chapter> chapters = u.chapters();
    // Without this check front() would be called on an empty vector, which is undefined behaviour.
    if (chapters.empty()) {
        ADD_FAILURE() << "the book has no chapters";
        return {};
    }
    EXPECT_TRUE(h.tap(chapters.front().record.A)) << u.screen();
    h.advance(300);
    EXPECT_EQ(h.currentScene(), "quiz");
    return chapters.front();
}

TEST(ResumeRoad, AQuizLeftByTheBackKeyIsContinuedFromTheChapterList)
{
    User u(options(chosenCategory()));
    u.screenshots = QStringLiteral("road_resume_");
    Harness &h = u.h;
    const cl::Chapter chapter = openFirstChapter(u);
    ASSERT_EQ(h.currentScene(), "quiz");
    // Two questions get answered and a third one is left open, so a shorter chapter could not show
    // all three kinds of stored reply.
    ASSERT_GE(chapter.questions.size(), 3u);
    const int n = int(u.g().quizArray.size());
    const QString title = u.textOf("quizTitle");

    // A wrong answer, a right one, and the third question shown when the user leaves.
    const Question q1 = u.shownQuestion();
    const QChar wrong1 = u.answerWrong();
    ASSERT_FALSE(wrong1.isNull());
    ASSERT_TRUE(h.tap("下一題"));
    const Question q2 = u.shownQuestion();
    ASSERT_TRUE(u.answerRight());
    ASSERT_TRUE(h.tap("下一題"));
    // Copied, since continuing the quiz fills quizArray again and a reference into it could no
    // longer be relied on.
    const Question q3 = u.shownQuestion();
    // The shuffled orders are copied before leaving, because the quiz that is opened later has a
    // run of its own to compare them with.
    const std::vector<std::vector<int>> orders = u.quiz()->run().optionOrder;

    EXPECT_TRUE(h.pressBack());
    ASSERT_TRUE(h.find(kEndPrompt)) << "the back key asks before it leaves the quiz";
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1") << "YES goes back to the chapter list";
    const QJsonObject record = document(h, "continueQuiz.json").toObject();
    EXPECT_EQ(record.value("nowNum").toInt(), 3) << "the question shown last is kept";
    EXPECT_EQ(record.value("rightNum").toInt(), 1);
    EXPECT_EQ(record.value("wrongNum").toInt(), 1);
    EXPECT_EQ(document(h, "wrongQuizArray.json").toArray().size(), 1);
    // The list has one entry for each question of the set, answered or not, so a reply is found by
    // its question's position.
    const QJsonArray replied = document(h, "repliedOptions.json").toArray();
    ASSERT_EQ(replied.size(), n);
    // The letter is turned into a number with A as 1, so a chosen C is stored as 3. It names the
    // option in the record and not its place on the screen, so it stays right under any shuffled
    // order.
    EXPECT_EQ(replied[0].toInt(), wrong1.unicode() - 'A' + 1) << "record letter, 1-based";
    EXPECT_EQ(replied[1].toInt(), q2.R.front().unicode() - 'A' + 1);
    EXPECT_TRUE(replied[2].isNull()) << "the shown question is unanswered";
    EXPECT_EQ(document(h, "continueQuizSequence.json").toArray().size(), n);
    ASSERT_TRUE(h.find(kContinue)) << "the chapter list offers to continue: " << u.screen();
    u.shot("01_level1_continue");

    ASSERT_TRUE(h.tap(kContinue));
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz") << "continue reopens the quiz";
    ASSERT_TRUE(u.quiz());
    EXPECT_EQ(u.counter(), QStringLiteral("3/%1").arg(n)) << "at the question shown last";
    EXPECT_EQ(u.shownQuestion().N, q3.N);
    EXPECT_EQ(u.textOf("quizTitle"), title) << "the set keeps its title";
    EXPECT_EQ(u.g().rightNum, 1);
    EXPECT_EQ(u.g().wrongNum, 1);
    EXPECT_EQ(u.quiz()->run().optionOrder, orders) << "the options keep their order";
    // Both marks are joined into one string, so a single comparison shows that no row carries
    // either of them.
    EXPECT_EQ(u.marked("rightMark") + u.marked("wrongMark"), "") << "unanswered as it was";
    u.shot("02_quiz_resumed");
    // From the third question the road steps back over the second to the first, which shows that
    // the stored replies are restored to the questions they belong to.
    ASSERT_TRUE(h.tap("上一題"));
    EXPECT_EQ(u.marked("rightMark"), q2.R) << "the right answer keeps its mark";
    EXPECT_EQ(u.earnedStars(), 1);
    ASSERT_TRUE(h.tap("上一題"));
    EXPECT_EQ(u.marked("wrongMark"), QString(wrong1)) << "the wrong answer keeps its marks";
    EXPECT_EQ(u.marked("rightMark"), q1.R);
    EXPECT_EQ(u.g().rightNum, 1) << "showing answered questions again counts nothing";
    EXPECT_EQ(u.g().wrongNum, 1);
    // The running total stands at the two answers given before the interruption; drawing the
    // restored marks must not be counted as answering.
    EXPECT_EQ(h.readDocument("sumAllNum"), "2");

    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "gameover");
    EXPECT_EQ(u.textOf("rightCount"), "1") << "the counts from before the interruption";
    EXPECT_EQ(u.textOf("wrongCount"), "1");
    EXPECT_EQ(h.readDocument("continueQuiz.json"), h.readDocument("wrongQuizArray.json"))
        << "both resume files are cleared alike";
    u.shot("03_gameover");

    // The review asks the wrong answer given before the interruption.
    ASSERT_TRUE(h.tap("錯誤複習"));
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz") << "the review is a new quiz";
    // The review's set is built from the wrong answers, and there was one.
    EXPECT_EQ(u.counter(), "1/1");
    EXPECT_EQ(u.shownQuestion().N, q1.N) << "over the question answered wrong";
    EXPECT_EQ(u.marked("rightMark") + u.marked("wrongMark"), "") << "asked anew";
    ASSERT_TRUE(u.answerRight());
    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "gameover");
    // The review has counts of its own: 1 right of 1 gives 100. Had the two earlier answers been
    // carried over, the score would be lower.
    EXPECT_EQ(u.textOf("gameoverScore"), "100");
    ASSERT_TRUE(h.tap("返 回"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1");
    EXPECT_FALSE(h.find(kContinue)) << "after the results screen there is nothing to continue";
    const QJsonArray results =
        document(h, "statistics.json").toObject().value(kLevelC + "_" + kBakery).toArray();
    ASSERT_EQ(results.size(), 2) << "the quiz and its review are both recorded";
    EXPECT_EQ(results[0].toObject().value("n").toString(), chapter.record.Title);
    // The newest entry stands first, so the review with its right answer is at index 0 and the
    // first quiz with its wrong answer has moved to index 1.
    EXPECT_EQ(results[0].toObject().value("r").toInt(), 1) << "the review, newest first";
    EXPECT_EQ(results[1].toObject().value("w").toInt(), 1);
}

TEST(BackRoad, EveryScreenGoesBackWhereItCameFrom)
{
    User u(options(chosenCategory()));
    Harness &h = u.h;
    openFirstChapter(u);
    ASSERT_EQ(h.currentScene(), "quiz");
    ASSERT_TRUE(u.answerRight());

    // The quiz's back button asks, NO stays, YES returns to the chapter list.
    ASSERT_TRUE(h.tap("backBtn"));
    ASSERT_TRUE(h.find(kEndPrompt));
    // No time is advanced after NO, since closing the prompt changes no scene; after YES the new
    // scene needs a step to come up.
    ASSERT_TRUE(h.tap("NO"));
    EXPECT_EQ(h.currentScene(), "quiz") << "NO stays in the quiz";
    ASSERT_TRUE(h.tap("backBtn"));
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1");

    // Continue, end, and the results screen's back key.
    ASSERT_TRUE(h.tap(kContinue));
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz");
    EXPECT_EQ(u.counter(), QStringLiteral("1/%1").arg(u.g().quizArray.size()))
        << "the back button kept the quiz to continue";
    // The quiz is ended properly here, since this stores the result that the statistics screen
    // needs. For a book without records the button would only show a notice.
    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "gameover");
    EXPECT_TRUE(h.pressBack());
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1") << "the results screen's back key: chapter list";

    // Statistics, then back by the key all the way to the exit prompt.
    ASSERT_TRUE(h.tap("statisticsButton"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "statistics");
    EXPECT_TRUE(h.pressBack());
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1") << "statistics: back to the chapter list";
    EXPECT_TRUE(h.pressBack());
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level0") << "chapter list: back to the book list";
    // Checked just before the key press, so that the prompt found afterwards is known to come from
    // this press.
    EXPECT_FALSE(h.find("是否要結束程式?"));
    EXPECT_TRUE(h.pressBack());
    ASSERT_TRUE(h.find("是否要結束程式?")) << "book list: the exit prompt";
    ASSERT_TRUE(h.tap("NO"));
    EXPECT_FALSE(h.find("是否要結束程式?"));
    EXPECT_EQ(h.currentScene(), "level0") << "NO leaves the book list as it was";

    // The category menu reached from the book list goes back by its button and the key.
    ASSERT_TRUE(h.tap("categoryButton"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "covermenu");
    ASSERT_TRUE(h.find("backBtn")) << "a stored category gives the menu a back button";
    ASSERT_TRUE(h.tap("backBtn"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level0");
    ASSERT_TRUE(h.tap("categoryButton"));
    h.advance(20);
    EXPECT_TRUE(h.pressBack());
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level0") << "the menu's back key returns to the books";
    EXPECT_EQ(h.readDocument("select0"), kLevelC.toUtf8()) << "going back changes no choice";
}

TEST(BackRoad, FirstStartMenuHasNoWayBackButTheExitPrompt)
{
    // No category is stored, in contrast to the test above, so the menu has no screen behind it to
    // return to.
    User u(options());
    Harness &h = u.h;
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "covermenu");
    EXPECT_FALSE(h.find("backBtn"));
    EXPECT_TRUE(h.pressBack());
    EXPECT_TRUE(h.find("是否要結束程式?")) << "nothing to go back to on a first start";
    ASSERT_TRUE(h.tap("NO"));
    EXPECT_EQ(h.currentScene(), "covermenu");

    // Once a category is chosen, the menu reached again has its way back.
    ASSERT_TRUE(h.tap(kLevelC));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level0");
    ASSERT_TRUE(h.tap("categoryButton"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "covermenu");
    EXPECT_TRUE(h.find("backBtn")) << "the chosen category gives the menu a back button";
    EXPECT_TRUE(h.find("categoryHighlight")) << "and its row is highlighted";
    EXPECT_TRUE(h.pressBack());
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level0") << "the back key returns to the books";
    EXPECT_FALSE(h.find("是否要結束程式?"));
}

TEST(DesktopRoad, TheSameRoadWithFixedQuestionAndOptionOrder)
{
    // The Win profile is what the test is about: it asks questions and options in bank order,
    // where the Android profile may shuffle them.
    User u(options(chosenCategory(), Profile::Win));
    u.screenshots = QStringLiteral("road_win_");
    Harness &h = u.h;
    const cl::Chapter chapter = openFirstChapter(u);
    ASSERT_EQ(h.currentScene(), "quiz");
    EXPECT_EQ(h.readDocument("LLLLL.json"), "{}") << "opening a book empties the record";
    // A reference into the app's globals, good while this quiz stays open. The checks after the
    // results screen take the chapter's own size instead.
    const std::vector<Question> &set = u.g().quizArray;
    // The loop indexes both lists with the same number, so unequal sizes have to stop the test
    // first.
    ASSERT_EQ(set.size(), chapter.questions.size());
    for (std::size_t i = 0; i < set.size(); ++i)
        EXPECT_EQ(set[i].N, chapter.questions[i].N) << "bank order at position " << i + 1;
    const QuizRun &run = u.quiz()->run();
    for (std::size_t i = 0; i < run.optionOrder.size(); ++i) {
        // The expected order is the plain count from 1: for a question with four options it is 1,
        // 2, 3, 4.
        std::vector<int> natural(run.optionOrder[i].size());
        for (std::size_t k = 0; k < natural.size(); ++k)
            natural[k] = int(k) + 1;
        EXPECT_EQ(run.optionOrder[i], natural) << "natural option order at " << i + 1;
    }
    u.shot("01_quiz");

    const Question q1 = u.shownQuestion();
    ASSERT_TRUE(u.answerRight());
    EXPECT_EQ(u.marked("rightMark"), q1.R);
    // The desktop bar moves by 20; a leftwards swipe takes the next question.
    EXPECT_FALSE(h.find("下一題"));
    // The finger moves from x 250 to x 150, so leftwards; the counter below shows that this moved
    // on by one question.
    h.drag({250, 200}, {150, 200}, 5, 150);
    EXPECT_EQ(u.counter(), QStringLiteral("2/%1").arg(set.size()));
    const QChar wrong = u.answerWrong();
    ASSERT_FALSE(wrong.isNull());
    EXPECT_EQ(u.marked("wrongMark"), QString(wrong));
    u.shot("02_quiz_wrong");

    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "gameover");
    EXPECT_EQ(u.textOf("gameoverScore"), "50");
    h.advance(1100);
    EXPECT_EQ(u.textOf("starCount"),
              QStringLiteral("1/%1").arg(3 * int(chapter.questions.size())));
    u.shot("03_gameover");
    ASSERT_TRUE(h.tap("返 回"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1");
    EXPECT_EQ(document(h, u.starSummaryFile()).toObject().value("starCount").toInt(), 1);
    EXPECT_FALSE(h.find(kContinue));
    ASSERT_TRUE(h.tap("statisticsButton"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "statistics");
    EXPECT_TRUE(h.find("50%")) << u.screen();
    EXPECT_FALSE(h.pressBack()) << "the desktop build has no back key";
    ASSERT_TRUE(h.tap("backBtn"));
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level1");
    ASSERT_TRUE(h.tap("backBtn"));
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level0");
}

TEST(DesktopRoad, AQuizLeftOpenAtExitResumesAtItsQuestionAfterARestart)
{
    User u(options(chosenCategory(), Profile::Win));
    Harness &h = u.h;
    h.advance(400);
    ASSERT_TRUE(h.tap("bookCard:" + kBakery)) << u.screen();
    h.advance(20);
    const std::vector<cl::Chapter> chapters = u.chapters();
    // A chapter other than the first, long enough to stand at its seventh question.
    std::size_t k = 1;
    while (k < chapters.size() && chapters[k].questions.size() < 8)
        ++k;
    // The search stops at the end of the list when no chapter is long enough, and indexing with
    // that k would read past it. With chapters of 20, 5 and 12 questions it stops at k = 2.
    ASSERT_LT(k, chapters.size()) << "no later chapter of eight questions";
    ASSERT_TRUE(h.tap(chapters[k].record.A)) << u.screen();
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz");
    const int n = int(u.g().quizArray.size());
    // The quiz opens on question 1, so six key presses lead to question 7. None of the six
    // questions passed is answered.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(h.native().pressShortcutKey(Qt::Key_Right));
    ASSERT_EQ(u.counter(), QStringLiteral("7/%1").arg(n));
    const Question q7 = u.shownQuestion();
    ASSERT_TRUE(u.answerRight());
    // The app is closed with the quiz still open, and it is this exit that has to write the record
    // read next.
    h.native().simulateApplicationExit();
    const QJsonObject record = document(h, "LLLLL.json").toObject();
    EXPECT_EQ(record.value("nowNum").toInt(), 7);
    EXPECT_EQ(record.value("select1").toString(), kBakery);

    // The next start on the same documents: book list, chapter list, then the quiz at 7.
    Harness::Options again = options({}, Profile::Win);
    // The files left by the first app become the starting files of the second, which stands for a
    // restart. The stored category comes along with them, so chosenCategory() is not needed again.
    for (const QString &name : QDir(h.documentsDir()).entryList(QDir::Files))
        again.files.emplace_back(name, h.readDocument(name));
    User v(std::move(again));
    QStringList shown;
    // Connected before any time is advanced, so that the very first scene is recorded too.
    // Comparing the whole list shows that the app passes through the book and chapter lists and
    // does not jump straight to the quiz.
    QObject::connect(&v.h.composer(), &Composer::sceneChanged, &v.h.composer(),
                     [&shown](const QString &name) { shown.push_back(name); });
    v.h.advance(400);
    v.h.advance(300);
    EXPECT_EQ(shown, QStringList({"level0", "level1", "quiz"}));
    ASSERT_EQ(v.h.currentScene(), "quiz");
    EXPECT_EQ(v.counter(), QStringLiteral("7/%1").arg(n));
    EXPECT_EQ(v.shownQuestion().N, q7.N);
    // Once used, the record has to be empty, or opening a chapter later could lead back to the
    // seventh question.
    EXPECT_EQ(v.g().LLLLL, QJsonObject()) << "the record is used once";

    // Left by its back button, the list offers every chapter from its first question.
    v.h.tapAt({24, v.g().topBgY0 + v.g().topBgY / 2});
    ASSERT_TRUE(v.h.tap("YES"));
    v.h.advance(20);
    ASSERT_EQ(v.h.currentScene(), "level1");
    ASSERT_TRUE(v.h.tap(chapters[0].record.A));
    v.h.advance(300);
    EXPECT_EQ(v.counter(), QStringLiteral("1/%1").arg(v.g().quizArray.size()));
}

TEST(RetryRoad, TheWholeBookTwiceThenItsRecordCleared)
{
    User u(options(chosenCategory()));
    Harness &h = u.h;
    h.advance(400);
    ASSERT_TRUE(h.tap("bookCard:" + kBakery));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1");
    ASSERT_TRUE(h.tap("隨機試題"));
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz") << "the overall row starts a random quiz";
    // A copy, because the set is compared with the retry, which works on the app's own quizArray.
    const std::vector<Question> set = u.g().quizArray;
    ASSERT_FALSE(set.empty());
    EXPECT_LE(set.size(), 80u) << "a random quiz holds at most 80 questions";
    EXPECT_EQ(u.textOf("quizTitle"), "隨機試題 " + kBakery);
    // The overall row reports on the whole book, so the maximum is summed over all chapters and
    // not over the questions asked: chapters of 20 and 30 questions give 150.
    int bookMax = 0;
    for (const cl::Chapter &c : u.chapters())
        bookMax += 3 * int(c.questions.size());
    const QString first = u.shownQuestion().N;
    ASSERT_TRUE(u.answerRight());
    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "gameover");
    h.advance(1100);
    EXPECT_EQ(u.textOf("starCount"), QStringLiteral("1/%1").arg(bookMax))
        << "the overall row's figures are the book's";

    // The same set again: a new run over it, with new counts.
    ASSERT_TRUE(h.tap("再次測驗"));
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz") << "再次測驗 asks the set again";
    EXPECT_EQ(u.counter(), QStringLiteral("1/%1").arg(set.size()));
    EXPECT_EQ(u.shownQuestion().N, first) << "in the same order";
    EXPECT_EQ(u.marked("rightMark") + u.marked("wrongMark"), "") << "unanswered again";
    // The counts start at zero again for the retry, while the stars checked next belong to the
    // question and outlive the run.
    EXPECT_EQ(u.g().rightNum + u.g().wrongNum, 0);
    EXPECT_EQ(u.earnedStars(), 1) << "the star of the first run stays with the question";
    ASSERT_TRUE(u.answerRight());
    EXPECT_EQ(u.earnedStars(), 2);
    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "gameover");
    // The starting figure is the number of stars before this run, here the one from the first run;
    // the star just earned is added after the delay.
    EXPECT_EQ(u.textOf("starCount"), QStringLiteral("1/%1").arg(bookMax))
        << "the retry counts on from the first run's stars";
    h.advance(1100);
    EXPECT_EQ(u.textOf("starCount"), QStringLiteral("2/%1").arg(bookMax));

    ASSERT_TRUE(h.tap("返 回"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1");
    EXPECT_EQ(document(h, u.starSummaryFile()).toObject().value("starCount").toInt(), 2);
    ASSERT_TRUE(h.tap("statisticsButton"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "statistics");
    EXPECT_EQ(h.findAll("隨機試題").size(), 2) << "both runs are listed: " << u.screen();
    ASSERT_TRUE(h.tap("清除紀錄"));
    ASSERT_TRUE(h.find("是否要清除紀錄 ?"));
    ASSERT_TRUE(h.tap("YES"));
    EXPECT_EQ(h.findAll("隨機試題").size(), 0) << "the list is emptied in place";
    EXPECT_EQ(h.currentScene(), "statistics");
    ASSERT_TRUE(h.tap("backBtn"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1");
    DisplayObject *icon = h.find("statisticsIcon");
    // The next line dereferences the icon, so a missing one must end the test here.
    ASSERT_TRUE(icon);
    EXPECT_NEAR(icon->alpha(), 0.4, 1e-9) << "faint without records";
    ASSERT_TRUE(h.tap("statisticsButton"));
    // No time is advanced: the notice has to appear at once, and the scene must stay the chapter
    // list.
    EXPECT_TRUE(h.find("目前沒有紀錄")) << "and a tap only tells so";
    EXPECT_EQ(h.currentScene(), "level1");
}

TEST(HeartRoad, HeartsGivenInTheQuizFormTheChapterListsHeartQuiz)
{
    Files files = chosenCategory();
    // Turns on the setting under which a wrong answer gives the question a heart without a tap.
    files.emplace_back(QStringLiteral("autoSaveWrong"), QByteArray("1"));
    User u(options(files));
    Harness &h = u.h;
    openFirstChapter(u);
    ASSERT_EQ(h.currentScene(), "quiz");

    // A wrong answer sets the heart by itself; the next question gets one by hand.
    const Question q1 = u.shownQuestion();
    ASSERT_FALSE(u.answerWrong().isNull());
    EXPECT_TRUE(h.find("heartFilled")) << "autoSaveWrong hearts a wrong answer";
    ASSERT_TRUE(h.tap("下一題"));
    const Question q2 = u.shownQuestion();
    // The next question must start without a heart. The button is a toggle, so on a question that
    // already had one the tap would take it away.
    EXPECT_FALSE(h.find("heartFilled"));
    ASSERT_TRUE(h.tap("heartButton"));
    EXPECT_TRUE(h.find("heartFilled")) << "the toggle shows the heart it set";
    // Hearts are stored per question under its N, with 1 for a heart, whether it was set by the
    // app or by hand.
    const QJsonObject hearts = document(h, "pastExam.json").toObject();
    EXPECT_EQ(hearts.value(q1.N).toInt(), 1);
    EXPECT_EQ(hearts.value(q2.N).toInt(), 1);

    ASSERT_TRUE(h.tap("結束測驗"));
    ASSERT_TRUE(h.tap("YES"));
    h.advance(20);
    ASSERT_TRUE(h.tap("返 回"));
    h.advance(20);
    ASSERT_EQ(h.currentScene(), "level1");
    EXPECT_EQ(h.findAll("x2").size(), 2) << "the overall and the chapter row count 2 hearts";
    const QVector<DisplayObject *> areas = h.findAll("heartArea");
    // Both areas are indexed below, so there must be exactly two of them.
    ASSERT_EQ(areas.size(), 2);
    // The chapter row lies below the overall row.
    DisplayObject *chapterArea = areas[0]->contentBounds().top() > areas[1]->contentBounds().top()
                                     ? areas[0]
                                     : areas[1];
    // The two heart areas share one name, so a tap by name could not say which row is meant; the
    // tap goes to the position of the chosen one.
    h.tapAt(chapterArea->contentBounds().center());
    h.advance(20);
    ASSERT_TRUE(h.find("heartsPanel")) << u.screen();
    EXPECT_TRUE(h.find("共 2 題")) << u.screen();
    ASSERT_TRUE(h.tap("YES"));
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz") << "the panel's YES starts the heart quiz";
    // The heart quiz may ask its questions in any order, so both lists are sorted and just their
    // contents are compared.
    QStringList asked;
    for (const Question &q : u.g().quizArray)
        asked << q.N;
    asked.sort();
    QStringList hearted{q1.N, q2.N};
    hearted.sort();
    EXPECT_EQ(asked, hearted) << "only the questions with a heart";
    EXPECT_EQ(u.counter(), "1/2");
}

} // namespace
