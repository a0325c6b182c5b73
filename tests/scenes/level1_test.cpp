// The chapter list on the real app booted headless: its rows, the quiz started from a row or
// a panel, the continue, statistics and "+" buttons, the remembered row, the record panels
// with their resets and the deletion of a downloaded quiz; screenshots of every family.

#include "harness/harness.h"
#include "harness/quizEditing.h"
#include "lib/alert.h"
#include "lib/chapterList.h"
#include "lib/inputData.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/tableview.h"
#include "scenes/level1.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

using namespace platform;
using vastelo::Globals;
using vastelo::Level1Scene;
using vastelo::test::Harness;
namespace cl = vastelo::chapterList;

namespace {

// These strings double as navigation keys: a category goes in as select0, a book as select1, and
// the two joined without a separator are the key under which kSelect2File remembers a row.
const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kLevelB = QStringLiteral("乙級檢定題庫");
const QString kBakery = QStringLiteral("烘焙食品");
const QString kCustom = QStringLiteral("自訂題庫");

using Files = std::vector<std::pair<QString, QByteArray>>;

// Gives a test its own files plus the two that all tests need. The files come in by value, so a
// braced list can be passed directly and the vector is moved on without a copy.
Harness::Options options(Files files, Profile profile = Profile::Android)
{
    Harness::Options o;
    o.files = std::move(files);
    o.files.emplace_back(QStringLiteral("select0"), kLevelC.toUtf8());
    // A folder of this version: its question ids and rows are those of the current banks.
    o.files.emplace_back(QStringLiteral("idsRenamed07700"), "1");
    o.profile = profile;
    return o;
}

/// Opens the chapter list of a book as the book list would.
Level1Scene *openBook(Harness &h, const QString &select0, const QString &select1)
{
    // The cast yields null when the composer has no such scene or one of another type, so a test
    // that goes on to use the pointer depends on the list having really opened.
    vastelo::test::openChapterList(h, select0, select1);
    return qobject_cast<Level1Scene *>(h.composer().scene(QStringLiteral("level1")));
}

// Reads a stored document that may be a bare value as well as an object or array.
QJsonValue document(Harness &h, const QString &name)
{
    // A Qt JSON document must have an array or object at its top level, hence the added brackets.
    // A missing or empty file becomes "[]", whose element 0 is undefined: toObject() then gives an
    // empty object, and toInt() gives 0 or the default passed in.
    return QJsonDocument::fromJson("[" + h.readDocument(name) + "]").array().at(0);
}

/// The object named `name` among the parts of row `row`, while the row is drawn.
DisplayObject *inRow(Level1Scene *s, int row, const QString &name)
{
    // Null is returned alike for no list, a row that is not drawn and a row without that part. A
    // test expecting a part to be absent should therefore be sure that the row itself is on
    // screen.
    TableRow *r = s && s->list() ? s->list()->row(row) : nullptr;
    if (!r || !r->view)
        return nullptr;
    // Looks only at the direct children of the row's view, not deeper, and takes the first match.
    for (DisplayObject *o : r->view->children()) {
        if (o->objectName() == name)
            return o;
    }
    return nullptr;
}

// The result tells only whether the part was found; what the tap brought about is left for the
// caller to check. The tap goes to a screen position, so whatever lies on top there receives it.
bool tapInRow(Harness &h, Level1Scene *s, int row, const QString &name)
{
    DisplayObject *o = inRow(s, row, name);
    if (!o)
        return false;
    h.tapAt(o->contentBounds().center());
    return true;
}

/// The bank book's chapters as the list builds them, for figures the tests preset.
std::vector<cl::Chapter> chaptersOf(Harness &h, const QString &select0, const QString &select1)
{
    // The selection is set on a copy of the globals, so asking for chapters neither needs an open
    // book nor changes the one that is open. Chapter i of the result is row i + 1 of the list,
    // because row 0 is the overall row.
    Globals &g = h.app().globals();
    Globals copy = g;
    copy.select0 = select0;
    copy.select1 = select1;
    vastelo::QuestionsByChapter byChapter = vastelo::inputData::examinationQuestions(copy);
    return cl::bookChapters(g.input_level0ccc, select0, select1, byChapter);
}

// Builds a quiz file of n questions whose ids count from 1: prefix "55" with n = 3 gives 55_1,
// 55_2 and 55_3. The right answer is A throughout, and Q is the start of each question's text.
QByteArray quizJson(const QString &prefix, int n, const QString &Q = QStringLiteral("題目"))
{
    QJsonArray a;
    for (int i = 1; i <= n; ++i) {
        a.append(QJsonObject{{"N", prefix + u'_' + QString::number(i)},
                             {"Q", Q + QString::number(i)},
                             {"A", "甲"},
                             {"B", "乙"},
                             {"C", "丙"},
                             {"D", "丁"},
                             {"R", "A"}});
    }
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

TEST(Level1, BankBookRowsCountsAndStarSummary)
{
    // Five stars (3 + 2) and one heart fall in chapter 1 of this book, another heart and the note
    // in chapter 2. The star of 14000_1_1 belongs to another book and must not enter the figures.
    Harness h(options({{"saveProgress.json", R"({"07700_1_101":3,"07700_1_102":2,"14000_1_1":3})"},
                       {"pastExam.json", R"({"07700_1_101":1,"07700_2_101":1})"},
                       {"notebook.json", R"({"07700_2_103":"記下"})"}}));
    Level1Scene *s = openBook(h, kLevelC, kBakery);
    ASSERT_TRUE(s);
    const auto chapters = chaptersOf(h, kLevelC, kBakery);
    ASSERT_GE(chapters.size(), 2u);
    // One row more than there are chapters, for the overall row at index 0.
    EXPECT_EQ(s->list()->numRows(), int(chapters.size()) + 1);
    EXPECT_TRUE(h.find(QStringLiteral("隨機試題")));
    EXPECT_TRUE(h.find(chapters[0].record.A));
    EXPECT_TRUE(h.find(kBakery)); // the book's name as the title
    EXPECT_EQ(h.app().globals().previousPage.value_or(""), "level0");

    int questions = 0;
    for (const auto &c : chapters)
        questions += int(c.questions.size());
    const QString P = cl::bookCode(h.app().globals().input_level0ccc, kLevelC, kBakery);
    const QJsonObject summary = document(h, cl::starSummaryFile(P)).toObject();
    EXPECT_EQ(summary.value("starCount").toInt(), 5);
    // Each question can earn three stars, so the possible total is three times the number of
    // questions, for the book here and for a single chapter below.
    EXPECT_EQ(summary.value("allStarCount").toInt(), 3 * questions);
    EXPECT_EQ(summary.value("starCount" + chapters[0].record.P).toInt(), 5);
    EXPECT_EQ(summary.value("allStarCount" + chapters[1].record.P).toInt(),
              3 * int(chapters[1].questions.size()));

    // Overall row: two hearts and a note; chapter 1: one heart and 5 of its stars.
    EXPECT_TRUE(inRow(s, 0, "heartArea"));
    EXPECT_TRUE(inRow(s, 0, "noteArea"));
    // Rows are offset by one from chapters: row 1 shows chapters[0], which has a heart but no
    // note.
    EXPECT_TRUE(inRow(s, 1, "heartArea"));
    EXPECT_FALSE(inRow(s, 1, "noteArea"));
    // This is 100 * 5 / (3 * questions) in whole numbers, rounded down. A chapter of 50 questions
    // would give 500 / 150, shown as 3%.
    const int pct = 500 / (3 * int(chapters[0].questions.size()));
    EXPECT_TRUE(h.find(QString::number(pct) + "%")) << h.visibleTexts().join(' ').toStdString();
    // All three entries are still stored, the other book's among them: summing up one book must
    // not prune the shared star file.
    EXPECT_EQ(document(h, "saveProgress.json").toObject().size(), 3);
}

TEST(Level1, FirstVisitLeavesAnEmptyStarStore)
{
    // No star file is supplied, so the "{}" read back can only have been written by opening the
    // list.
    Harness h(options({}));
    openBook(h, kLevelC, kBakery);
    EXPECT_EQ(h.readDocument("saveProgress.json"), "{}");
}

// Entering the list again writes only what changed: the files are given equal content in
// another layout, which a rewrite would replace with the store's own.
TEST(Level1, EnteringAgainRewritesOnlyWhatChanged)
{
    Harness h(options({{"saveProgress.json", R"({"07700_1_101":3})"}}));
    ASSERT_TRUE(openBook(h, kLevelC, kBakery));
    const QString summaryFile =
        cl::starSummaryFile(cl::bookCode(h.app().globals().input_level0ccc, kLevelC, kBakery));
    // Rewrites a stored file with the same content but indented. The file object closes when the
    // lambda returns, which flushes the text before anything reads it. A failing ASSERT in here
    // leaves the lambda only, not the whole test.
    auto relayout = [&](const QString &name) {
        const QJsonDocument doc = QJsonDocument::fromJson(h.readDocument(name));
        ASSERT_FALSE(doc.isNull()) << name.toStdString();
        QFile f(h.app().documentsDir() + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(doc.toJson(QJsonDocument::Indented));
    };
    relayout("saveProgress.json");
    relayout(summaryFile);
    const QByteArray progress = h.readDocument("saveProgress.json");
    const QByteArray summary = h.readDocument(summaryFile);
    // Makes sure the new layout is in place; otherwise the byte comparison further down could not
    // tell a rewritten summary from an untouched one.
    ASSERT_TRUE(summary.contains('\n'));
    // Through the book list, as a user comes back.
    auto enterAgain = [&] {
        h.composer().gotoScene(QStringLiteral("level0"));
        h.advance(400);
        ASSERT_EQ(h.composer().currentName(), "level0");
        ASSERT_TRUE(openBook(h, kLevelC, kBakery));
        ASSERT_EQ(h.composer().currentName(), "level1");
    };

    enterAgain();
    EXPECT_EQ(h.readDocument("saveProgress.json"), progress) << "unchanged stars rewritten";
    EXPECT_EQ(h.readDocument(summaryFile), summary) << "unchanged summary rewritten";

    // A star more: the summary follows, the star store stays as the quiz left it.
    QFile f(h.app().documentsDir() + "/saveProgress.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The odd spacing is deliberate: the bytes are compared after the next entry, so any rewrite
    // by the list would show even with equal content.
    f.write(R"({ "07700_1_101": 3, "07700_1_102": 1 })");
    // Unlike in the lambda, this file object lives until the end of the test, so it has to be
    // closed by hand for the list to read the new text.
    f.close();
    enterAgain();
    EXPECT_EQ(h.readDocument("saveProgress.json"), R"({ "07700_1_101": 3, "07700_1_102": 1 })");
    // 3 + 1 stars. The value comes from the summary file, which this time has to be written anew.
    EXPECT_EQ(document(h, summaryFile).toObject().value("starCount").toInt(), 4);
}

TEST(Level1, RowTapStartsTheQuizOnThatChapter)
{
    // The check on the first question below expects bank order, and the quiz is started under this
    // setting for it.
    Harness h(options({{"setting_random", "1"}}));
    Level1Scene *s = openBook(h, kLevelC, kBakery);
    const auto chapters = chaptersOf(h, kLevelC, kBakery);
    ASSERT_TRUE(h.tap(chapters[1].record.A));
    const Globals &g = h.app().globals();
    EXPECT_EQ(h.currentScene(), "quiz");
    EXPECT_EQ(g.select2Title, chapters[1].record.Title);
    // The row index, not the chapter index: chapters[1] stands in row 2. The same 2 is stored as
    // the remembered row of this book.
    EXPECT_EQ(g.select222, 2);
    EXPECT_FALSE(g.continueQuizMode);
    EXPECT_EQ(g.gameoverStarCountAll, 3 * int(chapters[1].questions.size()));
    // The sizes must agree before front() is used on both; ASSERT stops the test here if they
    // differ.
    ASSERT_EQ(g.quizArray.size(), chapters[1].questions.size());
    EXPECT_EQ(g.quizArray.front().N, chapters[1].questions.front().N); // bank order
    EXPECT_EQ(document(h, cl::kSelect2File).toObject().value(kLevelC + kBakery).toInt(), 2);
    (void)s;
}

/// The five files of a quiz left at its second question, in the category and book given.
Files savedRun(const char *select0, const char *select1)
{
    // A pattern whose "%1" stands in both the id and the text: 1 and 2 give 07700_1_101 and
    // 07700_1_102. QByteArray::replace changes the array it is called on, so each question is made
    // from a fresh copy.
    const QByteArray q =
        R"({"N":"07700_1_10%1","Q":"題目%1","A":"甲","B":"乙","C":"丙","D":"丁","R":"A"})";
    return {{"continueQuizArray.json", "[" + QByteArray(q).replace("%1", "1") + "," +
                                           QByteArray(q).replace("%1", "2") + "]"},
            {"continueQuizSequence.json", "[[1,2,3,4],[4,3,2,1]]"},
            {"repliedOptions.json", "[1,null]"},
            {"wrongQuizArray.json", "[]"},
            {cl::kContinueFile,
             QByteArray(R"({"nowNum":2,"rightNum":1,"wrongNum":0,"addStar":1,"select0":")") +
                 select0 + R"(","select1":")" + select1 +
                 R"(","select2":"隨機試題","gameoverStarCount":1,"gameoverStarCountAll":6})"}};
}

TEST(Level1, ContinueButtonOnlyForAQuizOfThisBook)
{
    // The last three cases differ in a single value each from the book opened below, so both
    // category and book have to match before the button may show. "null" is a file that exists but
    // holds no run.
    const struct {
        Files files;
        const char *label;
        bool shown;
    } cases[] = {
        {{}, "no file", false},
        {{{cl::kContinueFile, "null"}}, "null", false},
        {savedRun("丙級檢定題庫", "烘焙食品"), "this book", true},
        {savedRun("丙級檢定題庫", "西餐烹調"), "another book", false},
        {savedRun("乙級檢定題庫", "烘焙食品"), "another category", false},
    };
    for (const auto &c : cases) {
        // A new app for each case, so no files or globals carry over from the case before.
        Harness h(options(c.files));
        Level1Scene *s = openBook(h, kLevelC, kBakery);
        const bool shown = h.find(QStringLiteral("繼 續 測 驗")) != nullptr;
        EXPECT_EQ(shown, c.shown) << c.label;
        // The list ends where the button starts, or at the bottom inset without it.
        EXPECT_NEAR(s->list()->viewHeight() + s->list()->y(), shown ? 480 - 44 : 480, 1)
            << c.label;
        if (shown) {
            ASSERT_TRUE(h.tap(QStringLiteral("繼 續 測 驗")));
            h.advance(20);
            EXPECT_EQ(h.currentScene(), "quiz");
            EXPECT_TRUE(h.app().globals().continueQuizMode);
            DisplayObject *counter = h.find(QStringLiteral("quizCounter"));
            ASSERT_TRUE(counter);
            // The saved run has two questions and nowNum 2, hence "2/2"; a quiz started afresh
            // would begin at 1.
            EXPECT_EQ(counter->text(), "2/2") << "at the question shown last";
        }
    }
}

TEST(Level1, ARunThatCannotBeContinuedWholeIsNotOfferedAndItsRowStartsAFreshQuiz)
{
    // The parts of a run besides the continue file itself. Each is spoilt alone in two ways, which
    // makes eight runs, so a check that skips one of the files fails under that file's name.
    const char *files[] = {"continueQuizArray.json", "continueQuizSequence.json",
                           "repliedOptions.json", "wrongQuizArray.json"};
    for (const char *name : files) {
        for (const bool unreadable : {false, true}) {
            Files run = savedRun("丙級檢定題庫", "烘焙食品");
            // The bindings are references, so the content is replaced inside run itself. "null" is
            // valid JSON without a value and plays the missing file; "[1,nul" breaks off in the
            // middle and does not parse.
            for (auto &[file, content] : run)
                if (file == QLatin1String(name))
                    content = unreadable ? QByteArray("[1,nul") : QByteArray("null");
            const std::string label =
                std::string(name) + (unreadable ? " unreadable" : " missing");
            Harness h(options(run));
            Level1Scene *s = openBook(h, kLevelC, kBakery);
            EXPECT_FALSE(h.find(QStringLiteral("繼 續 測 驗"))) << label;
            // The run's files are kept aside, not deleted.
            EXPECT_FALSE(h.readDocument(cl::kContinueFile).isEmpty()) << label;

            // Entering the quiz to continue anyway leads back to the chapter list, not to
            // a screen without questions.
            h.app().globals().continueQuizMode = true;
            h.composer().gotoScene(QStringLiteral("quiz"));
            h.advance(50);
            EXPECT_EQ(h.currentScene(), "level1") << label;
            EXPECT_FALSE(h.app().globals().continueQuizMode) << label;

            // The chapter's row starts a fresh quiz at its first question.
            s = dynamic_cast<Level1Scene *>(h.composer().scene("level1"));
            ASSERT_TRUE(s) << label;
            const std::vector<cl::Chapter> chapters = chaptersOf(h, kLevelC, kBakery);
            ASSERT_FALSE(chapters.empty());
            ASSERT_TRUE(h.tap(chapters.front().record.A)) << label;
            h.advance(300);
            ASSERT_EQ(h.currentScene(), "quiz") << label;
            DisplayObject *counter = h.find(QStringLiteral("quizCounter"));
            ASSERT_TRUE(counter) << label;
            EXPECT_EQ(counter->text(),
                      QStringLiteral("1/%1").arg(h.app().globals().quizArray.size()))
                << label;
            // Needed beside the counter check: with an empty quizArray the expected text would
            // itself become "1/0" and could match.
            EXPECT_GT(h.app().globals().quizArray.size(), 0u) << label;
            // The saved run had one right answer, so a 1 here would mean its state had leaked into
            // the fresh quiz.
            EXPECT_EQ(h.app().globals().rightNum, 0) << label;
        }
    }
}

TEST(Level1, RememberedRowIsHighlightedAndScrolledToThirdPlace)
{
    // Rows 0 and 2 are already among the first three and need no scrolling, row 4 does, and 99
    // lies past the end, as when a book has become shorter, and must mark nothing.
    const struct {
        int remembered;
        bool highlighted, scrolled;
    } cases[] = {{0, true, false}, {2, true, false}, {4, true, true}, {99, false, false}};
    for (const auto &c : cases) {
        const QByteArray file =
            "{\"丙級檢定題庫烘焙食品\":" + QByteArray::number(c.remembered) + "}";
        Harness h(options({{cl::kSelect2File, file}}));
        Level1Scene *s = openBook(h, kLevelC, kBakery);
        // The case that scrolls remembers row 4, which exists only with five rows or more.
        ASSERT_GE(s->list()->numRows(), 5);
        h.advance(20);
        // The bound is tested first so that row 99 is never asked for. The search over the whole
        // stage two lines below then catches a highlight put on some other row.
        const bool highlighted = c.remembered < s->list()->numRows() &&
                                 inRow(s, c.remembered, "rowHighlight") != nullptr;
        EXPECT_EQ(highlighted, c.highlighted) << c.remembered;
        EXPECT_FALSE(h.find(QStringLiteral("rowHighlight")) && !c.highlighted) << c.remembered;
        // Scrolled: row v - 1 (index v - 2) at the top, so the remembered row is the third.
        const double expected = c.scrolled ? -s->list()->rowTop(c.remembered - 2) : 0;
        EXPECT_NEAR(s->list()->contentPosition(), expected, 0.5) << c.remembered;
        if (c.scrolled) {
            const DisplayObject *band = inRow(s, c.remembered, "rowHighlight");
            ASSERT_NE(band, nullptr) << c.remembered;
            // The distance between two row tops serves as the row height, so the test holds no
            // fixed figure. Two such heights below the top edge of the list is where the third
            // visible row begins.
            const double rowH = s->list()->rowTop(1) - s->list()->rowTop(0);
            EXPECT_NEAR(band->contentBounds().top() - s->list()->y(), 2 * rowH, 0.5)
                << "the remembered row shows third: " << c.remembered;
        }
    }
}

// The card picture has a shadow around its box: the header band covers the box from edge to
// edge and no further, and the buttons keep as much of the box below them as beside them.
TEST(Level1, HeartsPanelStandsOnTheBoxOfItsCard)
{
    // One heart is enough to have the heart area drawn in the overall row; without any there is
    // nothing to press.
    Harness h(options({{"pastExam.json", R"({"07700_1_101":1})"}}));
    Level1Scene *s = openBook(h, kLevelC, kBakery);
    DisplayObject *area = inRow(s, 0, "heartArea");
    ASSERT_TRUE(area);
    const QPointF at = area->contentBounds().center();
    h.press(at);
    h.release(at);
    h.advance(20);
    DisplayObject *card = h.find(QStringLiteral("panelCard"));
    DisplayObject *band = h.find(QStringLiteral("panelBand"));
    ASSERT_TRUE(card && band);
    // Takes the shadow off the picture's bounds; everything below is measured against this inner
    // box, not against the card.
    const QRectF body = vastelo::alertBoxBody(card->contentBounds());
    const QRectF top = band->contentBounds();
    EXPECT_NEAR(top.left(), body.left(), 0.5);
    EXPECT_NEAR(top.right(), body.right(), 0.5);
    EXPECT_NEAR(top.top(), body.top(), 0.5);
    QRectF no;
    // The search by "NO" can return more than the button, for instance its label, so only the
    // object that is a Button gives the bounds to measure.
    for (DisplayObject *o : h.findAll(QStringLiteral("NO"))) {
        if (qobject_cast<platform::Button *>(o))
            no = o->contentBounds();
    }
    ASSERT_FALSE(no.isEmpty());
    const double beside = no.left() - body.left();
    // Without a lower limit, a button flush with both edges of the box would pass the comparison
    // of the two margins.
    EXPECT_GT(beside, 5);
    EXPECT_NEAR(body.bottom() - no.bottom(), beside, 1);
}

TEST(Level1, HeartsPanelOfTheOverallRowCountsAndResetsTheWholeBookOnly)
{
    // Two hearts in different chapters of this book and one in another book: the panel has to
    // count 2, and the reset has to leave the third alone.
    Harness h(options({{"pastExam.json", R"({"07700_1_101":1,"07700_3_102":1,"14000_1_1":1})"}}));
    Level1Scene *s = openBook(h, kLevelC, kBakery);
    DisplayObject *area = inRow(s, 0, "heartArea");
    ASSERT_TRUE(area);
    const QPointF at = area->contentBounds().center();
    h.press(at);
    // Holding for 500 ms brings up the hint, yet letting go without moving still counts as a tap
    // and opens the panel.
    h.advance(500);
    EXPECT_TRUE(h.find(QStringLiteral("測驗加入愛心的題目"))); // the hint
    h.release(at);
    h.advance(20);
    EXPECT_TRUE(h.find(QStringLiteral("heartsPanel")));
    EXPECT_TRUE(h.find(QStringLiteral("共 2 題")));
    EXPECT_EQ(h.app().globals().select2, "0");

    ASSERT_TRUE(h.tap(QStringLiteral("重置愛心數量")));
    ASSERT_EQ(h.alerts().size(), 1);
    EXPECT_EQ(h.alerts()[0].message, "是否要重置紀錄?");
    ASSERT_TRUE(h.pressAlertButton(QStringLiteral("YES")));
    h.advance(20);
    EXPECT_EQ(document(h, "pastExam.json").toObject(), QJsonObject({{"14000_1_1", 1}}));
    // With -1 as the default, a missing entry cannot pass for row 0, which is what an ordinary
    // toInt() would make of it.
    EXPECT_EQ(document(h, cl::kSelect2File).toObject().value(kLevelC + kBakery).toInt(-1), 0);
    EXPECT_EQ(h.currentScene(), "level1");
    EXPECT_FALSE(h.find(QStringLiteral("heartsPanel")));
    // With no hearts left in the book, the overall row is redrawn without its heart part.
    EXPECT_FALSE(inRow(s, 0, "heartArea"));
}

TEST(Level1, StarPressShowsTheExactFigureAndADraggedPressRestoresTheRow)
{
    Harness h(options({{"saveProgress.json", R"({"07700_1_101":3,"07700_1_102":1})"}}));
    Level1Scene *s = openBook(h, kLevelC, kBakery);
    const auto chapters = chaptersOf(h, kLevelC, kBakery);
    DisplayObject *area = inRow(s, 1, "starArea");
    ASSERT_TRUE(area);
    // Taken before the press, because the hint and the exact figure alter the row while the finger
    // is down.
    const QPointF at = area->contentBounds().center();
    // 3 + 1 stars out of three per question of the chapter, in place of the percentage.
    const QString exact = "4/" + QString::number(3 * chapters[0].questions.size());
    h.press(at);
    h.advance(500);
    EXPECT_TRUE(h.find(QStringLiteral("測驗未滿3顆星的題目")));
    EXPECT_TRUE(h.find(exact));
    h.moveTo(at + QPointF(0, 30)); // becomes a scroll of the list
    h.release(at + QPointF(0, 30));
    // Gives the scroll time to settle. Afterwards the row has to be back to its usual look, and
    // the release must not have opened the panel.
    h.advance(600);
    EXPECT_FALSE(h.find(QStringLiteral("測驗未滿3顆星的題目")));
    EXPECT_FALSE(h.find(exact));
    EXPECT_FALSE(h.find(QStringLiteral("starsPanel")));
    EXPECT_EQ(h.currentScene(), "level1");
}

TEST(Level1, HeartsPanelYesStartsAQuizOfTheHeartedQuestions)
{
    // The hearts lie in chapters 1 and 3, so the quiz started from the overall row has to gather
    // questions across chapters.
    Harness h(options({{"pastExam.json", R"({"07700_1_101":1,"07700_3_102":1})"}}));
    Level1Scene *s = openBook(h, kLevelC, kBakery);
    ASSERT_TRUE(tapInRow(h, s, 0, "heartArea"));
    ASSERT_TRUE(h.tap(QStringLiteral("YES")));
    EXPECT_EQ(h.currentScene(), "quiz");
    QStringList ids;
    for (const auto &q : h.app().globals().quizArray)
        ids << q.N;
    // Only which questions are asked matters here; sorting takes their order out of the
    // comparison.
    ids.sort();
    EXPECT_EQ(ids, QStringList({"07700_1_101", "07700_3_102"}));
}

TEST(Level1, CountsOfThreeDigitsStandClearOfTheIconsBesideThem)
{
    // An app used only to read the question ids of the real bank, so that the counts below are
    // made of ids the list will recognise.
    Harness probe(options({}));
    std::vector<QString> ids;
    for (const auto &chapter : chaptersOf(probe, kLevelC, kBakery))
        for (const auto &q : chapter.questions)
            ids.push_back(q.N);
    // 139 is the largest count used below. It also keeps the index from the end, ids.size() - 1 -
    // i, from falling below zero in unsigned arithmetic.
    ASSERT_GE(ids.size(), 139u);
    const struct {
        int hearts, notes;
    } cases[] = {{139, 93}, {139, 0}, {0, 139}, {7, 5}, {100, 100}};
    for (const auto &c : cases) {
        QJsonObject hearts, notes;
        // Hearts are dealt from the first question onwards and notes from the last one backwards,
        // so both kinds are spread over the book without any chapter being named.
        for (int i = 0; i < c.hearts; ++i)
            hearts.insert(ids[std::size_t(i)], 1);
        for (int i = 0; i < c.notes; ++i)
            notes.insert(ids[ids.size() - 1 - std::size_t(i)], "筆記");
        Harness h(options({{"pastExam.json", QJsonDocument(hearts).toJson()},
                           {"notebook.json", QJsonDocument(notes).toJson()}}));
        Level1Scene *s = openBook(h, kLevelC, kBakery);
        const std::string label = std::to_string(c.hearts) + "/" + std::to_string(c.notes);
        if (c.hearts == 139 && c.notes == 93)
            h.screenshot("level1_counts_three_digits");
        // The overall row, right to left: star icon, heart count, heart icon, note count,
        // note icon, each clear of the next.
        QVector<DisplayObject *> order;
        // Parts a row does not have are skipped, so the next one drawn becomes the neighbour to
        // compare with. The order of the names is the order on screen from the right, and the
        // checks below depend on it.
        for (const char *name : {"starIcon", "heartCount", "heartIcon", "noteCount", "noteIcon"})
            if (DisplayObject *o = inRow(s, 0, name))
                order.push_back(o);
        // The star icon is there in each case, and each kind with a count adds an icon and a
        // figure: 139/93 gives five parts, 139/0 gives three. This also rules out a part that is
        // silently missing from the overlap check.
        ASSERT_EQ(order.size(), 1 + (c.hearts > 0 ? 2 : 0) + (c.notes > 0 ? 2 : 0)) << label;
        // Each part must end at or before the left edge of the one on its right: i = 1 compares
        // the heart count, or the note count where there are no hearts, with the star icon.
        for (int i = 1; i < order.size(); ++i)
            EXPECT_LE(order[i]->contentBounds().right(), order[i - 1]->contentBounds().left())
                << label << ": " << order[i]->objectName().toStdString() << " runs into "
                << order[i - 1]->objectName().toStdString();
        if (c.hearts > 0)
            EXPECT_EQ(inRow(s, 0, "heartCount")->text(), QStringLiteral("x%1").arg(c.hearts));
        // Each touch area covers its icon and its count.
        for (const char *kind : {"heart", "note"}) {
            DisplayObject *area = inRow(s, 0, QString::fromLatin1(kind) + "Area");
            DisplayObject *icon = inRow(s, 0, QString::fromLatin1(kind) + "Icon");
            DisplayObject *count = inRow(s, 0, QString::fromLatin1(kind) + "Count");
            // No icon means a count of zero for this kind, which the number of parts above has
            // already confirmed.
            if (!icon)
                continue;
            ASSERT_TRUE(area && count) << label << " " << kind;
            const QRectF a = area->contentBounds();
            EXPECT_LE(a.left(), icon->contentBounds().left() + 0.01) << label << " " << kind;
            EXPECT_GE(a.right(), count->contentBounds().right() - 0.01) << label << " " << kind;
        }
    }
}

TEST(Level1, StarsPanelOfAChapterWithThreeStarsEverywhere)
{
    // The app has to exist first, because the ids to fill with stars come from its bank. The star
    // file is then written and closed before openBook, which reads it.
    Harness h(options({}));
    const auto chapters = chaptersOf(h, kLevelC, kBakery);
    QJsonObject progress;
    for (const auto &q : chapters[0].questions)
        progress.insert(q.N, 3);
    QFile f(h.documentPath("saveProgress.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(progress).toJson());
    f.close();

    Level1Scene *s = openBook(h, kLevelC, kBakery);
    EXPECT_TRUE(h.find(QStringLiteral("100%")));
    ASSERT_TRUE(tapInRow(h, s, 1, "starArea"));
    EXPECT_TRUE(h.find(QStringLiteral("starsPanel")));
    // One count for each of the three choices: with three stars on every question, no choice has
    // anything left to ask.
    EXPECT_EQ(h.findAll(QStringLiteral("0題")).size(), 3);
    // The screenshot call returns the path of the picture, which is loaded back here so that its
    // pixels can be examined.
    const QImage shot(h.screenshot("level1_starsPanel_allDisabled"));
    for (int i = 1; i <= 3; ++i) {
        auto *choice = qobject_cast<Button *>(h.find(QStringLiteral("starChoice%1").arg(i)));
        ASSERT_TRUE(choice) << i;
        EXPECT_FALSE(choice->isEnabled()) << i;
        // Dimmed but opaque: the chapter list does not show through it. Its free middle,
        // right of the label and left of the count, has one colour whatever lies below.
        EXPECT_DOUBLE_EQ(choice->alpha(), 1) << i;
        const QRectF b = choice->contentBounds();
        QSet<QRgb> colours;
        // Samples the row every 4 units between 75% and 86% of its width. A row 200 wide is read
        // at 150, 154 and so on up to 170, six points at half height.
        for (double x = b.left() + 0.75 * b.width(); x < b.left() + 0.86 * b.width(); x += 4) {
            // The bounds are in content units while the picture is in host pixels. A rectangle of
            // no size carries the point through the conversion.
            const QPointF px = h.stage().contentToHost(QRectF(x, b.center().y(), 0, 0)).topLeft();
            colours.insert(shot.pixel(px.toPoint()));
        }
        EXPECT_EQ(colours.size(), 1) << "row " << i << " shows what lies under it";
        // A tap on a disabled row neither starts a quiz nor closes the panel.
        ASSERT_TRUE(h.tap(QStringLiteral("starChoice%1").arg(i)));
        EXPECT_EQ(h.currentScene(), "level1") << i;
        EXPECT_TRUE(h.find(QStringLiteral("starsPanel"))) << "closed by row " << i;
    }
    EXPECT_TRUE(h.find(QStringLiteral("重置星星數量")));

    // The panel closes on the dim layer; the rows stay locked for 100 ms after.
    h.tapAt({160, 470});
    EXPECT_FALSE(h.find(QStringLiteral("starsPanel")));
    // Tapped by position and without advancing the clock, so it falls inside the lock. Only after
    // the 100 ms below does the same row start its quiz.
    h.tapAt(h.find(chapters[1].record.A)->contentBounds().center());
    EXPECT_EQ(h.currentScene(), "level1");
    h.advance(100);
    ASSERT_TRUE(h.tap(chapters[1].record.A));
    EXPECT_EQ(h.currentScene(), "quiz");
}

TEST(Level1, StarsPanelWithoutStarsCountsEveryQuestionAndHidesTheReset)
{
    Harness h(options({}));
    Level1Scene *s = openBook(h, kLevelC, kBakery);
    const auto chapters = chaptersOf(h, kLevelC, kBakery);
    // Row 2 belongs to chapters[1], whose size is the figure expected for all three choices: with
    // no stars stored, each question falls under each of them.
    ASSERT_TRUE(tapInRow(h, s, 2, "starArea"));
    const QString all = QString::number(chapters[1].questions.size()) + "題";
    EXPECT_EQ(h.findAll(all).size(), 3);
    // The reset is offered only when there are stars to reset.
    EXPECT_FALSE(h.find(QStringLiteral("重置星星數量")));
    ASSERT_TRUE(h.tap(QStringLiteral("starChoice1")));
    EXPECT_EQ(h.currentScene(), "quiz");
    EXPECT_EQ(h.app().globals().quizArray.size(), chapters[1].questions.size());
}

// Two quizzes are listed but only "55" has its file; the entry "66" is there to be dropped. The
// two stars are on the first question of "55".
Files downloadedBook()
{
    return {{cl::kDownloadedListFile,
             R"([{"code":"55","fileName":"分享的試題"},{"code":"66","fileName":"沒有檔案"}])"},
            {"downloadedQuiz_55.json", quizJson("55", 3)},
            {"saveProgress.json", R"({"55_1":2})"}};
}

TEST(Level1, DeletingADownloadedQuizRemovesItsRowAndKeepsItsStars)
{
    Harness h(options(downloadedBook()));
    Level1Scene *s = openBook(h, kCustom, cl::kDownloadedBook);
    // The overall row and quiz "55". Opening the list also writes the shortened list back, as the
    // next check reads from the stored file.
    ASSERT_EQ(s->list()->numRows(), 2);
    EXPECT_EQ(document(h, cl::kDownloadedListFile).toArray().size(), 1); // "66" had no file
    EXPECT_TRUE(h.find(QStringLiteral("分享的試題")));
    EXPECT_TRUE(h.find(QStringLiteral("試題代碼 : 55")));
    EXPECT_FALSE(h.find(QStringLiteral("statisticsButton")));
    EXPECT_FALSE(h.find(QStringLiteral("繼 續 測 驗")));

    ASSERT_TRUE(tapInRow(h, s, 1, "starArea"));
    ASSERT_TRUE(h.tap(QStringLiteral("刪除試題")));
    ASSERT_EQ(h.alerts().size(), 1);
    EXPECT_EQ(h.alerts()[0].message, "是否要刪除此試題?");
    ASSERT_TRUE(h.pressAlertButton(QStringLiteral("YES")));
    h.advance(20);
    // The list is rebuilt within the same scene, so s still points at the one on screen. Only the
    // overall row is left.
    EXPECT_EQ(s->list()->numRows(), 1);
    EXPECT_FALSE(h.find(QStringLiteral("分享的試題")));
    EXPECT_TRUE(h.readDocument("downloadedQuiz_55.json").isEmpty());
    EXPECT_EQ(document(h, cl::kDownloadedListFile).toArray().size(), 0);
    // Deleting removes the quiz file and its list entry; the stars stay stored under the question
    // ids.
    EXPECT_EQ(document(h, "saveProgress.json").toObject().value("55_1").toInt(), 2);

    // The overall row's stars panel offers no deletion.
    ASSERT_TRUE(tapInRow(h, s, 0, "starArea"));
    EXPECT_FALSE(h.find(QStringLiteral("刪除試題")));
}

TEST(Level1, NothingToAskReloadsTheListWithTheAlert)
{
    // Every question's text begins with the words for "continuing from the previous question",
    // which leaves none that can be asked on its own.
    Harness h(options({{cl::kDownloadedListFile, R"([{"code":"77","fileName":"承上"}])"},
                       {"downloadedQuiz_77.json", quizJson("77", 2, "承上題")}}));
    Level1Scene *s = openBook(h, kCustom, cl::kDownloadedBook);
    ASSERT_EQ(s->list()->numRows(), 2); // its questions all lean on the one before: a row
    ASSERT_TRUE(h.tap(QStringLiteral("承上")));
    EXPECT_EQ(h.currentScene(), "level1");
    ASSERT_EQ(h.alerts().size(), 1);
    EXPECT_EQ(h.alerts()[0].title, "提示");
    EXPECT_EQ(h.alerts()[0].message, "沒有題目可以測驗");
    EXPECT_EQ(h.alerts()[0].buttons, QStringList({"YES"}));
    EXPECT_TRUE(h.find(QStringLiteral("0%")));
    // The alert stands over a list that is still complete: refusing to start the quiz must not
    // cost the book its row.
    EXPECT_EQ(s->list()->numRows(), 2);
}

TEST(Level1, MadeBookHidesItsOverallRowAndPlusOpensTheEditor)
{
    {
        // A separate block, so that the app with the empty book is gone before the one with a made
        // quiz starts.
        Harness h(options({}));
        Level1Scene *s = openBook(h, kCustom, cl::kMadeBook);
        EXPECT_EQ(s->list()->numRows(), 0);
        Globals &g = h.app().globals();
        // Values as an earlier editing session might leave them; the "+" button has to replace
        // both.
        g.addQuestionPath = QStringLiteral("123");
        g.nowNum = 4;
        ASSERT_TRUE(h.tap(QStringLiteral("+")));
        EXPECT_EQ(h.currentScene(), "addQuestion");
        // The editor started a new quiz rather than going on with the values left behind.
        EXPECT_NE(g.addQuestionPath.value_or("123"), "123");
        EXPECT_EQ(g.nowNum.value_or(0), 1);
        EXPECT_EQ(g.quizArray.size(), 1u);
    }
    Harness h(options({{cl::kMadeListFile, R"([{"id":1700000000,"title":"我的第一份"}])"},
                       {"myQuiz_1700000000.json", quizJson("1700000000", 2)}}));
    Level1Scene *s = openBook(h, kCustom, cl::kMadeBook);
    ASSERT_EQ(s->list()->numRows(), 2);
    // The overall row is hidden by its height, not left out. Chapter rows therefore start at index
    // 1 in this book too, and code that counts rows needs no special case.
    EXPECT_DOUBLE_EQ(s->list()->row(0)->height, 0);
    EXPECT_FALSE(h.find(QStringLiteral("隨機試題")));
    EXPECT_TRUE(inRow(s, 1, "editIcon"));
    EXPECT_FALSE(inRow(s, 1, "starArea"));
    EXPECT_FALSE(h.find(QStringLiteral("0%")));
    ASSERT_TRUE(tapInRow(h, s, 1, "editArea"));
    EXPECT_EQ(h.app().globals().addQuestionPath.value_or(""), "1700000000");
    EXPECT_EQ(h.currentScene(), "level1"); // the touch area is not a row tap
}

TEST(Level1, SummaryOfTheCustomBookOpenedLast)
{
    // Both custom books write their totals to myQuiz_starCount.json, so the file tells about
    // whichever was opened last.
    Files files = downloadedBook();
    files.emplace_back(cl::kMadeListFile, R"([{"id":1700000000,"title":"我的"}])");
    files.emplace_back("myQuiz_1700000000.json", quizJson("1700000000", 2));
    Harness h(options(files));
    openBook(h, kCustom, cl::kMadeBook);
    // Two questions in the made quiz, three stars each.
    EXPECT_EQ(document(h, "myQuiz_starCount.json").toObject().value("allStarCount").toInt(), 6);
    h.composer().gotoScene(QStringLiteral("level0"));
    openBook(h, kCustom, cl::kDownloadedBook);
    const QJsonObject summary = document(h, "myQuiz_starCount.json").toObject();
    // The three questions of quiz "55" give 9, not 6 + 9: the second book replaces the totals of
    // the first and does not add to them.
    EXPECT_EQ(summary.value("allStarCount").toInt(), 9);
    EXPECT_EQ(summary.value("starCount").toInt(), 2);
    EXPECT_EQ(summary.value("starCountmyQuiz_55").toInt(), 2);
}

TEST(Level1, BackButtonGoesToTheBookList)
{
    Harness h(options({}));
    openBook(h, kLevelC, kBakery);
    const Globals &g = h.app().globals();
    // Aimed by position: 24 from the left edge and halfway down the top bar, whose start and
    // height are read from the globals.
    h.tapAt({24, g.topBgY0 + g.topBgY / 2});
    EXPECT_EQ(h.currentScene(), "level0");
}

/// A book of each family, with a few records so that every part of a row shows.
struct Family {
    const char *name;
    QString select0, select1;
};

// Four families, three profiles and two themes make 24 apps, each with its own files and its own
// picture name.
TEST(Level1, Screenshots)
{
    Harness probe(options({}));
    probe.advance(400);
    QString entranceBook;
    // The entrance book is looked up in the bank table, taking the first of its category, so the
    // test does not depend on one title. If none is found the test stops before any picture is
    // taken.
    for (const auto &r : probe.app().globals().input_level0ccc) {
        if (r.B == vastelo::inputData::kEntranceCategory) {
            entranceBook = r.C;
            break;
        }
    }
    ASSERT_FALSE(entranceBook.isEmpty());
    const Family families[] = {
        {"levelC", kLevelC, QStringLiteral("中餐烹調-葷食")},
        {"levelB", kLevelB, kBakery},
        {"entrance", vastelo::inputData::kEntranceCategory, entranceBook},
        {"custom", kCustom, cl::kDownloadedBook},
    };
    const struct {
        const char *name;
        Profile profile;
        bool tall; ///< a tall phone with a status bar, a notch and a home indicator
    } profiles[] = {{"android", Profile::Android, false},
                    {"win", Profile::Win, false},
                    {"ios-tall", Profile::Ios, true}};
    for (const auto &family : families) {
        for (const auto &profile : profiles) {
            for (const bool dark : {false, true}) {
                Files files = {
                    {cl::kDownloadedListFile, R"([{"code":"55","fileName":"分享的試題"},)"
                                              R"({"code":"56","fileName":"另一份分享的試題"}])"},
                    {"downloadedQuiz_55.json", quizJson("55", 3)},
                    {"downloadedQuiz_56.json", quizJson("56", 4)},
                    {"saveProgress.json", R"({"55_1":2,"07602_1_1":3,"07700b_1_1":2})"}};
                // The heart on 07602_1_1 is needed for more than looks: the hearts panel further
                // down is opened from row 1 of the level C book, and that row has a heart area
                // only if the chapter has a heart.
                files.emplace_back("pastExam.json", R"({"55_1":1,"07602_1_1":1,"07700b_1_2":1})");
                files.emplace_back("notebook.json", R"({"55_2":"x","07602_1_3":"y"})");
                // A saved run naming the very book to be opened, so that the continue button is in
                // the picture. The custom book is left out of the check for that button below.
                for (auto &file : savedRun(family.select0.toUtf8().constData(),
                                           family.select1.toUtf8().constData()))
                    files.push_back(file);
                // Remembers row 1, so the first chapter is shown with the highlight.
                files.emplace_back(cl::kSelect2File,
                                   "{\"" + (family.select0 + family.select1).toUtf8() + "\":1}");
                if (dark)
                    files.emplace_back("page07_mode11", "0.95");
                Harness::Options o = options(files, profile.profile);
                // Only size and insets are taken from the tall phone; files and profile stay those
                // of the options built above.
                if (profile.tall) {
                    o.windowSize = Harness::tallPhone().windowSize;
                    o.insets = Harness::tallPhone().insets;
                }
                Harness h(o);
                Level1Scene *s = openBook(h, family.select0, family.select1);
                ASSERT_TRUE(s);
                EXPECT_GE(s->list()->numRows(), 2) << family.name;
                if (family.select0 != kCustom)
                    EXPECT_TRUE(h.find(QStringLiteral("繼 續 測 驗"))) << family.name;
                h.advance(50);
                const QString name = QStringLiteral("level1-%1-%2-%3")
                                         .arg(family.name, profile.name, dark ? "dark" : "light");
                EXPECT_FALSE(h.screenshot(name).isEmpty());
                if (family.select0 == kLevelC && profile.profile != Profile::Win) {
                    // A pressed star record with its hint, then the panels over this list.
                    const QPointF at = inRow(s, 1, "starArea")->contentBounds().center();
                    h.press(at);
                    h.advance(500);
                    h.screenshot(name + "-starHint");
                    // Ends the press as a scroll, so that no stars panel opens and the list is
                    // free for the next tap.
                    h.moveTo(at + QPointF(0, 30));
                    h.release(at + QPointF(0, 30));
                    h.advance(600);
                    ASSERT_TRUE(tapInRow(h, s, 1, "heartArea"));
                    h.advance(50);
                    h.screenshot(name + "-heartsPanel");
                    // Closes the hearts panel on its dim layer. The 120 ms that follow outlast the
                    // 100 ms during which the rows stay locked; a shorter wait would lose the next
                    // tap.
                    h.tapAt({160, 470});
                    h.advance(120);
                    ASSERT_TRUE(tapInRow(h, s, 1, "starArea"));
                    h.advance(50);
                    h.screenshot(name + "-starsPanel");
                }
                // The panel of a downloaded quiz has a picture of its own because it also offers
                // the deletion, and one profile is enough for it.
                if (family.select0 == kCustom && profile.profile == Profile::Android) {
                    ASSERT_TRUE(tapInRow(h, s, 1, "starArea"));
                    h.advance(50);
                    h.screenshot(name + "-starsPanel");
                }
            }
        }
    }
}

} // namespace
