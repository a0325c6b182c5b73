// The question screen on the real app booted headless: answering single, multiple and
// written questions, the booking and the resume files, showing answered questions again,
// automatic next question, the moves by buttons, jumps and swipes, the text size, the passage
// scroll rule, leaving and ending, and screenshots of every record form.

#include "harness/harness.h"
#include "lib/quizRules.h"
#include "lib/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"
#include "scenes/quiz.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;

// Failure messages name their inputs; QString has no stream operator of its own.
static std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}
// QString lives in the global namespace, so this function has to stay there too: GoogleTest finds
// PrintTo by argument-dependent lookup. Without it, a failed comparison could print a QString as a
// container of characters instead of readable text.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}

namespace {

// Options are given by position: entry 0 becomes A, entry 1 becomes B, and so on. R names the
// right options by these record letters, so reordering a list here means changing R with it.
Question makeQ(const QString &N, const QString &Q, const QStringList &options, const QString &R)
{
    Question q;
    q.N = N;
    q.Q = Q;
    QString *fields[] = {&q.A, &q.B, &q.C, &q.D};
    // Both bounds matter: a list with fewer than four entries leaves the remaining fields as they
    // were constructed, and the fields array has no slot beyond D.
    for (int i = 0; i < options.size() && i < 4; ++i)
        *fields[i] = options[i];
    // E and F are assigned only when supplied, so a four-option question keeps their default
    // state. With the six options of "g_4" in the gallery, entry 4 ("25") lands in E and entry 5
    // ("2.5×10^3") in F.
    if (options.size() > 4)
        q.E = options[4];
    if (options.size() > 5)
        q.F = options[5];
    q.R = R;
    return q;
}

// The id is worked into the question text, so that two questions in one set never read the same.
// The default R is "C", the third option, which is why the tests tap C for a right answer and
// expect 3 in the saved replies.
Question single(const QString &N, const QString &R = QStringLiteral("C"))
{
    return makeQ(N, QStringLiteral("下列何者為脂溶性維生素？(%1)").arg(N),
                 {QStringLiteral("維生素C"), QStringLiteral("維生素B&1"),
                  QStringLiteral("維生素D"), QStringLiteral("維生素B&2")},
                 R);
}

// R is "AC", so only the selection of exactly options 1 and 3 is right. The tests build partial,
// complete and mistaken selections against this pair.
Question multiple(const QString &N)
{
    return makeQ(N, QStringLiteral("下列哪些材料可用於全素菜餚的凝固或增稠？"),
                 {QStringLiteral("洋菜（寒天）"), QStringLiteral("吉利丁（明膠）"),
                  QStringLiteral("太白粉"), QStringLiteral("魚膠粉")},
                 QStringLiteral("AC"));
}

// No options and a null R make this a question without rows to tap. The text in RR is what the
// reveal button brings up, and tests look for this text to tell whether the answer is showing.
Question written(const QString &N)
{
    Question q =
        makeQ(N, QStringLiteral("麵粉用量1,000 g，配方總百分比為175%，請計算麵團總重量。"), {},
              QString());
    q.RR = QStringLiteral("麵團總重＝麵粉重×配方總百分比＝1,000 g×175%＝1,750 g。");
    return q;
}

// The passage goes into QQ, apart from the question text in Q. Two questions built with an equal
// passage share it as far as the scroll rule is concerned.
Question withPassage(const QString &N, const QString &passage, const QString &Q)
{
    Question q = makeQ(N, Q, {"125,000 元", "120,000 元", "150,000 元", "115,000 元"}, "A");
    q.QQ = passage;
    return q;
}

// The brackets let a bare value such as 1 be parsed as well as an object or array, since they
// always make the input an array whose first element is taken. Empty or malformed bytes leave
// nothing at index 0, which gives an undefined value; that equals neither an empty array nor an
// empty object, so a missing file cannot pass for an empty one.
QJsonValue json(const QByteArray &bytes)
{
    return QJsonDocument::fromJson("[" + bytes + "]").array().at(0);
}

/// The app booted on a profile, with files in its documents directory.
Harness::Options options(Profile profile = Profile::Android, bool dark = false)
{
    // Dark mode is chosen through a file in the options and not by a call on the running app, so
    // it has to be decided before the Harness is constructed from them.
    Harness::Options o;
    o.profile = profile;
    if (dark)
        o.files.push_back({QStringLiteral("page07_mode11"), QByteArray("0.95")});
    return o;
}

/// Stands for the chapter list, so that the quiz's back paths are seen on their own.
class ChapterListStandIn : public Scene {};

// Owns one booted app and gives the tests short ways to set it up, enter the quiz and read back
// what is on screen and on file. Each instance boots its own app, so a test that compares profiles
// or repeats a case builds a new one instead of resetting state.
struct Quiz {
    explicit Quiz(Harness::Options o = options()) : h(std::move(o))
    {
        h.advance(400);
        h.composer().registerScene(QStringLiteral("level1"),
                                   [] { return std::make_unique<ChapterListStandIn>(); });
    }

    Globals &g() { return h.app().globals(); }
    Store &store() { return h.app().store(); }
    void key(const char *name, const char *value)
    {
        // The quiz settings used here are key files, so a test writes them before calling enter,
        // which builds the run from them.
        store().writeKeyFile(QString::fromLatin1(name), QString::fromLatin1(value));
    }

    /// Enters the quiz over `set`; options in their stored order unless `shuffle`.
    void enter(std::vector<Question> set, bool shuffle = false,
               const QString &book = QStringLiteral("烘焙食品"))
    {
        // The sense of this setting is reversed: "0" asks for a random order and "1" for the
        // stored order. It is written on every call, so a test cannot override it with key
        // beforehand; it has to pass shuffle.
        key("setting_random_answer", shuffle ? "0" : "1");
        g().select0 = QStringLiteral("丙級檢定題庫");
        g().select1 = book;
        g().select2Title = QStringLiteral("1.烘焙概論");
        g().gameoverStarCount = 0;
        // Three stars can be earned per question, so a set of two gives 6. The size must be read
        // here, before the set is moved into the globals below, because afterwards it could no
        // longer be relied on.
        g().gameoverStarCountAll = int(3 * set.size());
        g().quizArray = std::move(set);
        // This forces a new run. A test that wants to resume must therefore not go through enter;
        // it sets continueQuizMode itself and calls gotoScene directly.
        g().continueQuizMode = false;
        // The scene change comes after all globals and the setting are in place, because the quiz
        // picks them up when it is shown. The advance then lets the transition run before the test
        // looks at the screen.
        h.composer().gotoScene(QStringLiteral("quiz"));
        h.advance(300);
    }
    // The cast gives null when the scene under this name is of another type, so it is for use
    // after enter, when the quiz has been shown.
    QuizScene *scene() { return dynamic_cast<QuizScene *>(h.composer().scene("quiz")); }
    QString counter()
    {
        // A counter that is not on screen reads as an empty string, so the comparison in the test
        // fails with a message instead of dereferencing null.
        DisplayObject *o = h.find(QStringLiteral("quizCounter"));
        return o ? o->text() : QString();
    }
    /// The record letters of the rows that carry `mark` ("rightMark", "wrongMark").
    QString marked(const QString &mark)
    {
        // A mark is assigned to a row by geometry: the centre of the mark has to lie inside the
        // bounds of the row. Rows are visited by record letter from A to F, so two marks read "AC"
        // even when the rows are displayed in another order.
        QString letters;
        for (const char *l : {"A", "B", "C", "D", "E", "F"}) {
            DisplayObject *row = h.find(QStringLiteral("option") + QLatin1String(l));
            // A question may have fewer than six options, and a written one has none, so an absent
            // row is skipped and not treated as a failure.
            if (!row)
                continue;
            for (DisplayObject *m : h.findAll(mark))
                if (row->contentBounds().contains(m->contentBounds().center()))
                    letters += QLatin1String(l);
        }
        return letters;
    }
    bool tapOption(const char *letter)
    {
        // The letter is the record letter, which names the stored option. In a shuffled run it can
        // differ from the label the user sees, so tapOption("C") still hits the stored third
        // option.
        return h.tap(QStringLiteral("option") + QLatin1String(letter));
    }
    // Counts the star objects currently drawn, not the number on file. Comparing it with
    // saveProgress.json shows whether the picture follows a booking.
    int stars() { return h.findAll(QStringLiteral("earnedStar")).size(); }
    QJsonValue file(const char *name) { return json(h.readDocument(QString::fromLatin1(name))); }

    Harness h;
};

// Follows one right answer through every place that records it: the marks on the row, the counters
// in the globals, the running totals, the stars and the three resume files. The replies are read
// once before the tap, to show that merely opening the quiz already saves.
TEST(QuizScreen, RightAnswerMarksItsRowBooksItAndSaves)
{
    Quiz t;
    t.enter({single("t_1"), single("t_2")});
    EXPECT_EQ(t.counter(), "1/2");
    EXPECT_EQ(t.g().previousPage, QStringLiteral("level1"));
    // Option B is stored as "維生素B&1", so finding the subscript form shows that the markup was
    // converted before drawing.
    EXPECT_TRUE(t.h.find("維生素B₁")) << t.h.visibleTexts().join(" | ").toStdString();
    // Shown means saved: the save point wrote the three files.
    EXPECT_EQ(t.file("repliedOptions.json"), QJsonArray({QJsonValue(), QJsonValue()}));

    ASSERT_TRUE(t.tapOption("C"));
    EXPECT_EQ(t.marked("rightMark"), "C");
    EXPECT_EQ(t.marked("wrongMark"), "");
    EXPECT_EQ(t.g().rightNum, 1);
    EXPECT_EQ(t.g().wrongNum, 0);
    EXPECT_EQ(t.g().addStar, 1);
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "1");
    EXPECT_EQ(t.h.readDocument("sumRightNum"), "1");
    EXPECT_EQ(t.file("saveProgress.json"), QJsonObject({{"t_1", 1}}));
    EXPECT_EQ(t.stars(), 1);
    // A single answer is saved as the 1-based number of its record letter, so C becomes 3. The
    // second question has no answer yet and holds null, which keeps the array as long as the set.
    EXPECT_EQ(t.file("repliedOptions.json"), QJsonArray({3, QJsonValue()}));
    const QJsonObject record = t.file("continueQuiz.json").toObject();
    EXPECT_EQ(record.value("nowNum"), 1);
    EXPECT_EQ(record.value("rightNum"), 1);
    EXPECT_EQ(record.value("select2"), "1.烘焙概論");
    EXPECT_EQ(t.file("wrongQuizArray.json"), QJsonArray());
    // A second tap on an answered single question changes nothing.
    ASSERT_TRUE(t.tapOption("A"));
    EXPECT_EQ(t.marked("wrongMark"), "");
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "1");
}

// Covers the other branch of the booking. The stars and the heart setting have to be on file
// before enter, as the question is drawn with them and the wrong answer then changes both.
TEST(QuizScreen, WrongAnswerMarksBothRowsListsTheQuestionAndSetsTheHeart)
{
    Quiz t;
    t.key("autoSaveWrong", "1");
    t.store().saveJsonTable(QJsonValue(QJsonObject{{"t_1", 2}}), "saveProgress.json");
    t.enter({single("t_1"), single("t_2")});
    EXPECT_EQ(t.stars(), 2);
    ASSERT_TRUE(t.tapOption("A"));
    EXPECT_EQ(t.marked("wrongMark"), "A");
    EXPECT_EQ(t.marked("rightMark"), "C");
    EXPECT_EQ(t.g().wrongNum, 1);
    // The loss is as large as what the question had: two stars on file give -2, and its entry is
    // removed from saveProgress.json instead of being kept with 0.
    EXPECT_EQ(t.g().addStar, -2);
    EXPECT_EQ(t.stars(), 0);
    EXPECT_EQ(t.file("saveProgress.json"), QJsonObject());
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "1");
    EXPECT_EQ(t.h.readDocument("sumRightNum"), "0");
    ASSERT_EQ(t.g().wrongQuizArray.size(), 1u);
    EXPECT_EQ(t.g().wrongQuizArray[0].N, "t_1");
    EXPECT_EQ(t.file("wrongQuizArray.json").toArray().size(), 1);
    EXPECT_EQ(t.file("pastExam.json"), QJsonObject({{"t_1", 1}}));
    EXPECT_TRUE(t.h.find("heartFilled")) << "the heart is drawn again, filled";
}

// The selection ends as A alone, because the second tap on B takes it back. R is "AC", so the
// answer is incomplete and counts as wrong although nothing wrong was chosen; this is why there is
// a wrongNum of 1 but no wrongMark.
TEST(QuizScreen, MultipleAnswerWithSomeRightOptionsIsWrong)
{
    Quiz t;
    t.key("autoSaveWrong", "1");
    t.store().saveJsonTable(QJsonValue(QJsonObject{{"m_1", 3}}), "saveProgress.json");
    t.enter({multiple("m_1"), single("t_2")});
    EXPECT_TRUE(t.h.find("(多選題)"));
    // The submit control exists only while there is something to submit, so it has to be absent
    // before the first option is chosen.
    EXPECT_FALSE(t.h.find("submit"));
    ASSERT_TRUE(t.tapOption("A"));
    ASSERT_TRUE(t.tapOption("B"));
    ASSERT_TRUE(t.h.find("送出"));
    ASSERT_TRUE(t.tapOption("B")); // deselected again
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "0") << "nothing booked before 送出";
    ASSERT_TRUE(t.h.tap("送出"));
    EXPECT_FALSE(t.h.find("送出"));
    EXPECT_EQ(t.marked("rightMark"), "AC") << "the chosen right option and the missing one";
    EXPECT_EQ(t.marked("wrongMark"), "");
    EXPECT_EQ(t.g().wrongNum, 1);
    EXPECT_EQ(t.g().addStar, -3);
    EXPECT_EQ(t.file("saveProgress.json"), QJsonObject());
    EXPECT_FALSE(t.file("pastExam.json").toObject().contains("m_1"))
        << "no heart: every chosen option is in R";
    // A multiple answer is saved as an array even when it holds one option, here [1] for A. A
    // single answer is saved as a plain number, so the two kinds stay distinguishable in the file.
    EXPECT_EQ(t.file("repliedOptions.json"), QJsonArray({QJsonArray{1}, QJsonValue()}));
}

TEST(QuizScreen, SubmitComesIntoViewAboveTheBottomBarOnASmallScreen)
{
    // A six-option question with a subject line, as the chapter list hands it over, on the
    // smallest screen: 320 x 480 pixels, with and without a home indicator.
    Question q = makeQ("90010_2_13", "下列哪些屬於脂溶性維生素？",
                       {"維生素A", "維生素B&1", "維生素C", "維生素D", "維生素E", "菸鹼素"}, "ADE");
    q.QQ = QStringLiteral("科目:營養學\n");
    q.Link = QStringLiteral("脂溶性維生素為A、D、E、K。");
    // Both passes run the same steps in a new app. The inset pass reserves 20 units, which leaves
    // less height between the title and the buttons, so a layout that only just fits without an
    // inset fails here.
    for (const Insets insets : {Insets{}, Insets{0, 20, 0}}) {
        Harness::Options o = options();
        o.windowSize = QSize(320, 480);
        o.insets = insets;
        Quiz t(o);
        t.enter({q, single("t_2")});
        ASSERT_TRUE(t.tapOption("A"));
        auto *scroll = qobject_cast<ScrollView *>(t.h.find("quizContent"));
        ASSERT_TRUE(scroll);
        // The limit is computed from the bottom height and the scaled button height, so it moves
        // with the inset. For example, a bottom height of 0 and an aspect factor of 1 would put it
        // at 440, and a bottom height of 20 at 420.
        const double barTop = 480 - t.g().bottomHeight - (40 * t.h.stage().metrics().aspectFactor);
        // Returns an AssertionResult so that a failure reports the position of the control and the
        // visible span. A control passes only if it lies wholly between the top of the scroll view
        // and the bar; being partly covered counts as a failure.
        const auto above = [&](const char *control) {
            DisplayObject *o = t.h.find(QString::fromUtf8(control));
            if (!o)
                return ::testing::AssertionFailure() << control << " not shown";
            const QRectF b = o->contentBounds();
            if (b.bottom() > barTop || b.top() < scroll->y())
                return ::testing::AssertionFailure()
                       << control << " at " << b.top() << ".." << b.bottom() << ", view "
                       << scroll->y() << ".." << barTop;
            return ::testing::AssertionSuccess();
        };
        // "送出" comes into view as it appears, clear of the bar.
        t.h.advance(300);
        EXPECT_TRUE(above("送出"));
        t.h.screenshot(insets.safeAreaBottom > 0 ? "quiz_small_submit_inset"
                                                 : "quiz_small_submit");
        // The content reaches far enough for the tool row to be scrolled clear of the bar.
        const double shown = scroll->contentPosition();
        // The zero duration makes this a jump instead of an animation, so the short advance below
        // is enough before the positions are read.
        scroll->scrollToBottom(0);
        t.h.advance(20);
        for (const char *control : {"送出", "查詢問題", "問題回報"})
            EXPECT_TRUE(above(control));
        // The position that the app itself chose is put back before the tap. Otherwise the tap
        // would only prove that the button works after a manual scroll to the end.
        scroll->setContentPosition(shown);
        // A tap on the centre of "送出" submits the answer, not a press of the bar.
        ASSERT_TRUE(t.h.tap("送出"));
        // A press that reached the next button of the bar would have moved the counter to "2/2",
        // so the unchanged counter and the saved reply together show which control got the tap.
        EXPECT_EQ(t.counter(), "1/2");
        EXPECT_EQ(t.file("repliedOptions.json"), QJsonArray({QJsonArray{1}, QJsonValue()}));
        EXPECT_EQ(t.marked("wrongMark"), "");
    }
}

TEST(QuizScreen, EveryChapterTitleKeepsItsGapToTheCounter)
{
    Quiz t;
    const std::vector<CategoryRecord> records = t.g().input_level0ccc;
    // Every chapter title as the title and the counter are measured on the screen, with the
    // counter at its widest for a long set ("120/120"), and on the desktop build with the
    // explanation count after it.
    auto *probe = new Text(t.h.stage().root(), QString(), 0, 0,
                           TextOptions{Font::Sans, 14, 0, TextAlign::Center});
    // One text object serves for all measurements, and each call overwrites its text and size. The
    // result is a plain number, so fitQuizTitle may call this repeatedly with different sizes
    // without keeping any state in between.
    const auto widthOf = [probe](const QString &text, double size) {
        probe->setText(text);
        probe->setFontSize(size);
        return probe->width();
    };
    // The counter ends at 312, so its left edge follows from its width. A counter 52 units wide
    // would start at 260, and that edge is the limit for every title checked below.
    const double counterLeft = 312 - widthOf(quizRules::counterText(120, 120), 14);
    std::vector<std::pair<double, CategoryRecord>> tightest;
    for (const bool desktop : {false, true}) {
        for (const CategoryRecord &r : records) {
            QString title = quizRules::quizTitle(r.B, r.C, r.Title);
            if (desktop)
                title += QStringLiteral("(12)");
            const quizRules::FittedTitle f =
                quizRules::fitQuizTitle(title, widthOf, quizRules::titleWidthBeside(counterLeft));
            // The title is centred on 160, so only half of its width counts against the gap. With
            // the counter starting at 260, a title 188 wide ends at 160 + 94 = 254 and leaves 6,
            // the smallest gap accepted; the tiny tolerance only absorbs rounding in the division.
            const double gap = counterLeft - (160 + widthOf(f.text, f.size) / 2);
            EXPECT_GE(gap, 6 - 1e-9) << title << (desktop ? " (desktop)" : "");
            // Only the titles without the explanation count are ranked, so that each record
            // appears once in the list.
            if (!desktop)
                tightest.emplace_back(gap, r);
        }
    }
    // The probe hangs on the root of the stage, so it is taken off once the measuring is done.
    probe->removeSelf();

    // On the screen itself, the titles that come closest, at the first and the last question.
    std::sort(tightest.begin(), tightest.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    // The minimum keeps the resize from growing the list: with fewer than three records, a plain
    // resize to 3 would append empty ones.
    tightest.resize(std::min<std::size_t>(tightest.size(), 3));
    std::vector<Question> set;
    // The set has 120 questions so that the counter on the screen reaches "120/120", the same text
    // that was used for the measurement above.
    for (int i = 0; i < 120; ++i)
        set.push_back(single(QStringLiteral("t_%1").arg(i)));
    for (const Profile profile : {Profile::Android, Profile::Win}) {
        for (const auto &[gap, r] : tightest) {
            Quiz s(options(profile));
            s.g().select2Title = r.Title;
            s.enter(set, false, r.C);
            // The first pass looks at the first question and the second one jumps to the last. The
            // counter grows from "1/120" to "120/120" in between, which is when it comes closest
            // to the title.
            for (const bool last : {false, true}) {
                if (last)
                    ASSERT_TRUE(s.h.tap("jumpLast"));
                DisplayObject *title = s.h.find("quizTitle");
                DisplayObject *counter = s.h.find("quizCounter");
                ASSERT_TRUE(title && counter);
                EXPECT_GE(counter->contentBounds().left() - title->contentBounds().right(),
                          6 - 1e-9)
                    << title->text() << " beside " << counter->text();
            }
        }
    }
}

// The order of the taps is deliberately mixed: C, D, A, then D again to take it back, which leaves
// C and A. The reply is saved as [1, 3], so neither the order of choosing nor a withdrawn option
// affects the result.
TEST(QuizScreen, MultipleAnswerWithExactlyTheRightOptionsIsRight)
{
    Quiz t;
    t.key("autoSaveWrong", "1");
    t.enter({multiple("m_1")});
    for (const char *l : {"C", "D", "A", "D"})
        ASSERT_TRUE(t.tapOption(l)) << l;
    ASSERT_TRUE(t.h.tap("送出"));
    EXPECT_EQ(t.marked("rightMark"), "AC");
    EXPECT_EQ(t.g().rightNum, 1);
    EXPECT_EQ(t.file("repliedOptions.json"), QJsonArray({QJsonArray{1, 3}}));
}

TEST(QuizScreen, ShowingAnAnsweredQuestionAgainRepeatsItsMarksAndCountsNothing)
{
    Quiz t;
    t.key("autoSaveWrong", "1");
    t.enter({single("t_1"), single("t_2")});
    ASSERT_TRUE(t.tapOption("B"));
    const QByteArray stars = t.h.readDocument("saveProgress.json");
    const QByteArray hearts = t.h.readDocument("pastExam.json");
    // The booking must happen once per answer, not once per display. The lambda therefore compares
    // the counters and also the raw bytes of the star and heart files with those taken right after
    // the answer; a second booking on redrawing would show in one of them.
    const auto same = [&](const char *when) {
        EXPECT_EQ(t.marked("wrongMark"), "B") << when;
        EXPECT_EQ(t.marked("rightMark"), "C") << when;
        EXPECT_EQ(t.g().wrongNum, 1) << when;
        EXPECT_EQ(t.g().rightNum, 0) << when;
        EXPECT_EQ(t.g().wrongQuizArray.size(), 1u) << when;
        EXPECT_EQ(t.h.readDocument("sumAllNum"), "1") << when;
        EXPECT_EQ(t.h.readDocument("saveProgress.json"), stars) << when;
        EXPECT_EQ(t.h.readDocument("pastExam.json"), hearts) << when;
    };
    ASSERT_TRUE(t.h.tap("下一題"));
    EXPECT_EQ(t.counter(), "2/2");
    // The second question has not been answered, so the marks of the first must be gone before the
    // test goes back to it.
    EXPECT_EQ(t.marked("wrongMark"), "");
    ASSERT_TRUE(t.h.tap("上一題"));
    same("after moving back");
    ASSERT_TRUE(t.h.tap("textLarger"));
    same("after a larger text");
    EXPECT_EQ(t.file("continueQuiz.json").toObject().value("nowNum"), 1);
}

// Type "2" moves on only after a right answer. The run goes right, wrong, right, so the same set
// shows the move, the stay and what happens when there is no further question: the last one
// remains with its marks and a message appears.
TEST(QuizScreen, AutomaticNextQuestionAfterRightAnswersOnly)
{
    Quiz t;
    t.key("autoNextQuestion", "1");
    t.key("autoNextQuestionType", "2");
    t.enter({single("t_1"), single("t_2"), single("t_3")});
    ASSERT_TRUE(t.tapOption("C"));
    EXPECT_EQ(t.counter(), "2/3") << "right: on at once";
    ASSERT_TRUE(t.tapOption("A"));
    EXPECT_EQ(t.counter(), "2/3") << "wrong: stays";
    EXPECT_EQ(t.marked("wrongMark"), "A");
    ASSERT_TRUE(t.h.tap("下一題"));
    ASSERT_TRUE(t.tapOption("C"));
    EXPECT_EQ(t.counter(), "3/3");
    EXPECT_TRUE(t.h.find("已經是最後一題了"));
    EXPECT_EQ(t.marked("rightMark"), "C");
}

TEST(QuizScreen, AutomaticNextQuestionAfterEveryAnswer)
{
    Quiz t;
    t.key("autoNextQuestion", "1");
    // With type "1" a wrong answer moves on as well. That is why the test taps A and not C, which
    // would also pass under type "2".
    t.key("autoNextQuestionType", "1");
    t.enter({single("t_1"), single("t_2")});
    ASSERT_TRUE(t.tapOption("A"));
    EXPECT_EQ(t.counter(), "2/2");
}

TEST(QuizScreen, ButtonsAndJumpsMoveAndRefuseAtTheEnds)
{
    Quiz t;
    t.enter({single("t_1"), single("t_2"), single("t_3")});
    // Searching for a label returns the text object, while the dimming belongs to the button
    // around it. The loop climbs the parent groups until it meets a Button and reads its alpha.
    auto alpha = [&](const char *label) {
        DisplayObject *o = t.h.find(QString::fromUtf8(label));
        while (o && !qobject_cast<Button *>(o))
            o = o->parentGroup();
        return o ? o->alpha() : -1.0;
    };
    // At an end of the set the button is dimmed but still takes taps, so that it can answer with a
    // message instead of staying silent. The taps below rely on that.
    EXPECT_LT(alpha("上一題"), 1);
    EXPECT_EQ(alpha("下一題"), 1);
    ASSERT_TRUE(t.h.tap("上一題"));
    EXPECT_TRUE(t.h.find("已經是第一題了"));
    EXPECT_EQ(t.counter(), "1/3");
    ASSERT_TRUE(t.h.tap("jumpLast"));
    EXPECT_EQ(t.counter(), "3/3");
    EXPECT_EQ(alpha("上一題"), 1);
    EXPECT_LT(alpha("下一題"), 1);
    t.h.advance(1500);
    ASSERT_TRUE(t.h.tap("下一題"));
    EXPECT_TRUE(t.h.find("已經是最後一題了"));
    EXPECT_EQ(t.counter(), "3/3");
    ASSERT_TRUE(t.h.tap("jumpFirst"));
    EXPECT_EQ(t.counter(), "1/3");
    // nowNum222 counts from 1 like the counter on the screen, and the resume record holds the same
    // number. An index counting from 0 would give 0 here.
    EXPECT_EQ(t.g().nowNum222, 1);
    EXPECT_EQ(t.file("continueQuiz.json").toObject().value("nowNum"), 1);
}

// Goes through the conditions a drag has to meet before it counts as a swipe: direction, speed,
// vertical drift and starting point. The refused drags all start from question 1 and aim at
// question 2 or before the first, so the counter must stay at "1/3".
TEST(QuizScreen, SwipesInTheContent)
{
    Quiz t;
    t.enter({single("t_1"), single("t_2"), single("t_3")});
    const auto swipe = [&](double x0, double x1, double dy = 0, double ms = 200) {
        t.h.drag({x0, 300}, {x1, 300 + dy}, 10, ms);
    };
    swipe(250, 150);
    EXPECT_EQ(t.counter(), "2/3") << "leftwards: next";
    swipe(100, 200);
    EXPECT_EQ(t.counter(), "1/3") << "rightwards: previous";
    swipe(100, 200);
    EXPECT_EQ(t.counter(), "1/3") << "nothing at the first";
    swipe(250, 150, 0, 1500);
    EXPECT_EQ(t.counter(), "1/3") << "too slow: 33 units in the first 500 ms";
    // The finger goes 60 down while it goes 100 across, so at 40 across it has already drifted 24
    // down.
    swipe(250, 150, 60);
    EXPECT_EQ(t.counter(), "1/3") << "too much vertical drift by the time it is 40 across";
    // The content is 320 wide, so 310 lies 10 units from the right edge. The drag is long and fast
    // enough otherwise, which leaves the starting point as the reason for the refusal.
    swipe(310, 200);
    EXPECT_EQ(t.counter(), "1/3") << "from the right edge of a phone";
    // This drag goes rightwards on the first question, so it asks for the previous question from
    // 15 units inside the left edge.
    swipe(15, 150);
    EXPECT_EQ(t.counter(), "1/3") << "from the left edge of a phone";
    // A swipe that starts on an option row moves and answers nothing.
    DisplayObject *row = t.h.find("optionB");
    ASSERT_TRUE(row);
    const QPointF c = row->contentBounds().center();
    // The drag starts at the centre of the row, where a tap would answer. The total of answers
    // staying at "0" shows that the row gave up the touch when it became a swipe.
    t.h.drag(c, c - QPointF(100, 0), 10, 200);
    EXPECT_EQ(t.counter(), "2/3");
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "0");
    ASSERT_TRUE(t.h.tap("jumpLast"));
    swipe(250, 150);
    EXPECT_TRUE(t.h.find("是否要結束測驗?")) << "leftwards on the last question asks to end";
    ASSERT_TRUE(t.h.tap("YES"));
    EXPECT_EQ(t.h.currentScene(), "gameover");
}

TEST(QuizScreen, ASwipeThatStartsOnAPictureMovesAndATapStillOpensIt)
{
    // Questions with a question picture ("_Q") and with a main picture.
    for (const char *id : {"90006_17", "90010_1_14"}) {
        for (const Profile profile : {Profile::Android, Profile::Ios}) {
            Harness::Options o = options(profile);
            // The second profile is also given the tall window and its insets, so the picture sits
            // at a different place and the coordinates are always taken from its bounds and not
            // fixed.
            if (profile == Profile::Ios) {
                o.windowSize = Harness::tallPhone().windowSize;
                o.insets = Harness::tallPhone().insets;
            }
            Quiz t(o);
            t.enter({single(QString::fromLatin1(id)), single("t_2"), single("t_3")});
            const QString name =
                QString::fromLatin1(id) +
                (std::string(id) == "90006_17" ? QStringLiteral("_Q") : QString());
            DisplayObject *picture = t.h.find("picture:" + name);
            ASSERT_TRUE(picture) << id << " " << t.h.visibleTexts().join(" ").toStdString();
            const QPointF c = picture->contentBounds().center();
            // The same distance and time are split into different numbers of movement events. With
            // one step the finger jumps the whole 100 units at once, with 30 it creeps in steps of
            // about 3.3, and the picture must hand over the touch in both cases.
            for (const int steps : {1, 2, 4, 30}) {
                t.h.drag(c, c - QPointF(100, 0), steps, 150);
                EXPECT_EQ(t.counter(), "2/3") << id << ": leftwards from the picture in " << steps;
                EXPECT_FALSE(t.h.find("pictureView")) << id << ": a swipe opens nothing";
                ASSERT_TRUE(t.h.tap("jumpFirst"));
                ASSERT_EQ(t.counter(), "1/3");
                // Moving away and back draws the question anew, so the earlier pointer may no
                // longer be valid and the picture is looked up again. The point c is a plain value
                // and can be kept, as the same question is laid out again.
                picture = t.h.find("picture:" + name);
                ASSERT_TRUE(picture);
            }
            t.h.drag(c, c - QPointF(100, 0), 10, 200);
            EXPECT_EQ(t.counter(), "2/3") << id << ": leftwards from the picture";
            EXPECT_FALSE(t.h.find("pictureView")) << id << ": a swipe opens nothing";
            t.h.drag({100, 300}, {200, 300}, 10, 200);
            ASSERT_EQ(t.counter(), "1/3") << id;
            picture = t.h.find("picture:" + name);
            ASSERT_TRUE(picture) << id;
            const QPointF d = picture->contentBounds().center();
            // A rightwards swipe on the first question has nowhere to go. It must still count as a
            // swipe and not fall back to a tap, which would open the picture.
            t.h.drag(d, d + QPointF(100, 0), 10, 200);
            EXPECT_EQ(t.counter(), "1/3") << id << ": nothing before the first";
            EXPECT_FALSE(t.h.find("pictureView")) << id;
            // A tap on the picture still opens it.
            t.h.tapAt(d);
            EXPECT_TRUE(t.h.find("pictureView")) << id << ": a tap opens the picture";
        }
    }
}

// Extends the swipe rule to pictures that are children of other controls. The explanation picture
// only exists after answering and opening the explanation, while the option picture is there from
// the start, hence the two paths through the test.
TEST(QuizScreen, ASwipeThatStartsOnAnExplanationOrOptionPictureMoves)
{
    struct Case {
        const char *id, *picture;
        bool explanation;
    } cases[] = {{"90006_7", "picture:90006_7_DDD", true},
                 {"90006_13", "picture:90006_13_A", false}};
    for (const Case &c : cases) {
        Quiz t;
        Question q = single(QString::fromLatin1(c.id));
        // The option case clears all four texts, so the rows rest on their pictures alone.
        if (!c.explanation)
            q.A = q.B = q.C = q.D = QString();
        t.enter({q, single("t_2")});
        if (c.explanation) {
            ASSERT_TRUE(t.tapOption("C"));
            ASSERT_TRUE(t.h.tap("解析")) << t.h.visibleTexts().join(" ").toStdString();
        }
        DisplayObject *picture = t.h.find(QString::fromLatin1(c.picture));
        ASSERT_TRUE(picture) << c.id << " " << t.h.visibleTexts().join(" ").toStdString();
        auto *scroll = qobject_cast<ScrollView *>(t.h.find("quizContent"));
        // The bounds are screen positions, but reveal expects positions within the content, so the
        // top of the view and the scroll offset are taken out. With the view at 60 and the content
        // at -100, a picture drawn at 500 lies at 500 - 60 + 100 = 540 in the content. The picture
        // has to be in view before the drag can start on it.
        scroll->reveal(picture->contentBounds().top() - scroll->y() - scroll->contentPosition(),
                       picture->contentBounds().bottom() - scroll->y() - scroll->contentPosition(),
                       0, 0);
        t.h.advance(20);
        const QPointF at = picture->contentBounds().center();
        t.h.drag(at, at - QPointF(100, 0), 10, 200);
        EXPECT_EQ(t.counter(), "2/2") << c.id;
    }
}

TEST(QuizScreen, DesktopMovesTwentyAndCountsExplanations)
{
    Quiz t(options(Profile::Win));
    std::vector<Question> set;
    for (int i = 1; i <= 45; ++i)
        set.push_back(single(QStringLiteral("w_%1").arg(i)));
    // Two of the 45 questions get an explanation, and this is the "(2)" that the desktop title
    // shows after the book name.
    set[3].Link = QStringLiteral("解析");
    set[9].Link = QStringLiteral("解析");
    t.enter(set);
    EXPECT_EQ(t.h.find("quizTitle")->text(), "1.烘焙概論 烘焙食品(2)");
    EXPECT_FALSE(t.h.find("上一題"));
    // The three steps forward give 1, 21, 41 and then 45, as 61 is beyond the set. Going back from
    // there gives 25, 5 and then 1, so the position after stopping at the end is the new base and
    // not the unclamped number.
    ASSERT_TRUE(t.h.tap("下20題"));
    EXPECT_EQ(t.counter(), "21/45");
    ASSERT_TRUE(t.h.tap("下20題"));
    ASSERT_TRUE(t.h.tap("下20題"));
    EXPECT_EQ(t.counter(), "45/45") << "stops at the end";
    ASSERT_TRUE(t.h.tap("上20題"));
    ASSERT_TRUE(t.h.tap("上20題"));
    ASSERT_TRUE(t.h.tap("上20題"));
    EXPECT_EQ(t.counter(), "1/45") << "stops at the start";
    t.h.drag({10, 300}, {100, 300}, 10, 200);
    EXPECT_EQ(t.counter(), "1/45");
    // The drag begins 15 units from the left edge, a start that is refused on a phone, and ends
    // outside the content at -60. It still covers 75 units leftwards, which is enough to move on.
    t.h.drag({15, 300}, {-60, 300}, 10, 200);
    EXPECT_EQ(t.counter(), "2/45") << "no edge rule on the desktop";
}

TEST(QuizScreen, DesktopKeyboardMovesAndAnswers)
{
    std::vector<Question> set;
    for (int i = 1; i <= 25; ++i)
        set.push_back(single(QStringLiteral("k_%1").arg(i)));
    // Question 2 takes several answers, so that the keys can be tried both on a question that is
    // answered at once and on one that has to be submitted.
    set[1] = multiple(QStringLiteral("k_2"));
    {
        Quiz t(options(Profile::Win));
        t.enter(set);
        Native &n = t.h.native();
        // Each step starts from where the previous one ended, so the order of the table matters.
        // The second page down shows the stop at the end (21 + 20 becomes 25) and the page up
        // after it gives 25 - 20 = 5. The return value tells whether the key was taken.
        struct Step {
            Qt::Key key;
            const char *counter;
        } moves[] = {{Qt::Key_Right, "2/25"}, {Qt::Key_Left, "1/25"}, {Qt::Key_PageDown, "21/25"},
                     {Qt::Key_PageDown, "25/25"}, {Qt::Key_PageUp, "5/25"}, {Qt::Key_Home, "1/25"},
                     {Qt::Key_End, "25/25"}};
        for (const Step &m : moves) {
            EXPECT_TRUE(n.pressShortcutKey(m.key)) << m.key;
            EXPECT_EQ(t.counter(), m.counter) << "after key " << m.key;
        }
        ASSERT_TRUE(n.pressShortcutKey(Qt::Key_Home));

        // A letter answers the option under its label: C is the right one of these.
        EXPECT_TRUE(n.pressShortcutKey(Qt::Key_C));
        EXPECT_EQ(t.marked("rightMark"), "C");
        // A digit does the same; "2" on question 2 (several answers) selects B, then A and C.
        ASSERT_TRUE(n.pressShortcutKey(Qt::Key_Right));
        EXPECT_FALSE(n.pressShortcutKey(Qt::Key_Return)) << "nothing to send yet";
        EXPECT_TRUE(n.pressShortcutKey(Qt::Key_2));
        EXPECT_TRUE(t.h.find("submit"));
        EXPECT_TRUE(n.pressShortcutKey(Qt::Key_2)) << "a second press takes B back";
        EXPECT_TRUE(n.pressShortcutKey(Qt::Key_A));
        EXPECT_TRUE(n.pressShortcutKey(Qt::Key_3));
        EXPECT_TRUE(n.pressShortcutKey(Qt::Key_Enter));
        EXPECT_EQ(t.marked("rightMark"), "AC");
        EXPECT_FALSE(t.h.find("submit"));
        EXPECT_FALSE(n.pressShortcutKey(Qt::Key_5)) << "no fifth option";
        EXPECT_FALSE(n.pressShortcutKey(Qt::Key_X));

        // Nothing moves behind the end prompt, nor while a native alert has the keys.
        ASSERT_TRUE(t.h.tap("結束測驗"));
        EXPECT_FALSE(n.pressShortcutKey(Qt::Key_Right));
        EXPECT_EQ(t.counter(), "2/25");
        // Answering the prompt with NO has to give the keys back to the quiz, which the next key
        // press checks before the native alert is tried.
        ASSERT_TRUE(t.h.tap("NO"));
        EXPECT_TRUE(n.pressShortcutKey(Qt::Key_Right));
        EXPECT_EQ(t.counter(), "3/25");
        t.h.native().showAlert(QStringLiteral("提示"), QStringLiteral("訊息"), {"OK"});
        EXPECT_FALSE(n.pressShortcutKey(Qt::Key_Right));
        EXPECT_EQ(t.counter(), "3/25");
    }
    {
        // The phone app is built in a block of its own, after the desktop app has been destroyed
        // at the end of the one above. It uses the same set, so the profile is the only
        // difference.
        Quiz phone(options(Profile::Android));
        phone.enter(set);
        EXPECT_FALSE(phone.h.native().pressShortcutKey(Qt::Key_Right));
        EXPECT_FALSE(phone.h.native().pressShortcutKey(Qt::Key_C));
        EXPECT_EQ(phone.counter(), "1/25");
        EXPECT_EQ(phone.marked("rightMark"), "") << "phones have no keyboard answers";
    }
}

// One step is 0.8: from 16.5 up to 17.3, then down twice through 16.5 to 15.7. Each step is
// written to the key file at once, and the second half checks that a size on file is read when the
// quiz is entered again.
TEST(QuizScreen, TextSizeStepsAreSavedAndRead)
{
    Quiz t;
    t.enter({single("t_1")});
    EXPECT_DOUBLE_EQ(t.scene()->labelSize(), 16.5);
    ASSERT_TRUE(t.h.tap("textLarger"));
    EXPECT_EQ(t.h.readDocument("quizLabelSize"), "17.3");
    ASSERT_TRUE(t.h.tap("textSmaller"));
    ASSERT_TRUE(t.h.tap("textSmaller"));
    EXPECT_EQ(t.h.readDocument("quizLabelSize"), "15.7");
    auto *text = qobject_cast<Text *>(t.h.find("questionText"));
    ASSERT_TRUE(text);
    // The question is drawn at 0.95 of the saved size, so 15.7 gives 14.915. The file keeps the
    // unscaled number, and comparing the two directly would fail.
    EXPECT_NEAR(text->fontSize(), 15.7 * 0.95, 1e-9);
    // The limit is tested on the size before the step. 24.9 is still below 25, so one more step is
    // taken and gives 25.7; from there the next tap is refused. The detour over the chapter list
    // makes the quiz open anew and read this value.
    t.key("quizLabelSize", "24.9");
    t.h.composer().gotoScene("level1");
    t.enter({single("t_1")});
    ASSERT_TRUE(t.h.tap("textLarger"));
    EXPECT_EQ(t.h.readDocument("quizLabelSize"), "25.7");
    ASSERT_TRUE(t.h.tap("textLarger"));
    EXPECT_EQ(t.h.readDocument("quizLabelSize"), "25.7") << "not above 25";
}

// A written question is answered in two stages: revealing the answer, then grading oneself. The
// grading buttons only appear after the first stage, and the reveal button disappears with it.
// Grading counts in the overall totals and the stars but not in the right and wrong counts of the
// run.
TEST(QuizScreen, WrittenAnswerIsRevealedAndGraded)
{
    Quiz t;
    t.enter({written("r_1"), single("t_2")});
    const auto answerShown = [&] { return t.h.find(*written("r_1").RR) != nullptr; };
    EXPECT_FALSE(answerShown());
    EXPECT_FALSE(t.h.find("記得"));
    ASSERT_TRUE(t.h.tap("顯示答案"));
    EXPECT_TRUE(answerShown());
    EXPECT_FALSE(t.h.find("顯示答案"));
    ASSERT_TRUE(t.h.tap("記得"));
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "1");
    EXPECT_EQ(t.h.readDocument("sumRightNum"), "1");
    EXPECT_EQ(t.g().addStar, 1);
    EXPECT_EQ(t.g().rightNum, 0) << "self-assessments are not option answers";
    EXPECT_EQ(t.file("repliedOptions.json"), QJsonArray({1, QJsonValue()}))
        << "the run saves a grading at once";
    // A tap on the other grading button must not overwrite the first choice, so the total is
    // compared again; a second booking would make it "2".
    ASSERT_TRUE(t.h.tap("不記得"));
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "1") << "disabled once graded";
    ASSERT_TRUE(t.h.tap("下一題"));
    EXPECT_FALSE(answerShown());
    ASSERT_TRUE(t.h.tap("上一題"));
    EXPECT_TRUE(answerShown()) << "an answered question opens revealed";
    // The label is found first and the button is its parent, as the enabled state belongs to the
    // button. It has to be disabled on the second showing too, or going back would allow a second
    // grading.
    auto *remember = qobject_cast<Button *>(t.h.find("記得")->parentGroup());
    ASSERT_TRUE(remember);
    EXPECT_FALSE(remember->isEnabled());
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "1");
}

TEST(QuizScreen, ForgottenWrittenAnswerTakesTheStars)
{
    Quiz t;
    // The question starts with two stars, so the loss is visible as -2 and as an emptied file.
    // Starting without stars would not show whether they are taken.
    t.store().saveJsonTable(QJsonValue(QJsonObject{{"r_1", 2}}), "saveProgress.json");
    t.enter({written("r_1")});
    ASSERT_TRUE(t.h.tap("顯示答案"));
    ASSERT_TRUE(t.h.tap("不記得"));
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "1");
    EXPECT_EQ(t.h.readDocument("sumRightNum"), "0");
    EXPECT_EQ(t.g().addStar, -2);
    EXPECT_EQ(t.g().wrongNum, 0);
    EXPECT_EQ(t.file("saveProgress.json"), QJsonObject());
}

TEST(QuizScreen, SharedPassageKeepsTheScrollOffset)
{
    Quiz t;
    // The passage is 241 characters long so that the content is higher than the view. The
    // assertion below makes sure there are more than 60 units to scroll, as otherwise the position
    // -60 could not be held.
    const QString passage =
        QString(40, QChar(0x6587)) + QStringLiteral("。") + QString(200, QChar(0x5B57));
    t.enter({withPassage("p_1", passage, "問一"), withPassage("p_2", passage, "問二"),
             withPassage("p_3", "另一篇短文。", "問三")});
    auto *scroll = qobject_cast<ScrollView *>(t.h.find("quizContent"));
    ASSERT_TRUE(scroll);
    ASSERT_GT(scroll->scrollHeight(), scroll->viewHeight() + 60);
    scroll->setContentPosition(-60);
    ASSERT_TRUE(t.h.tap("下一題"));
    t.h.advance(400);
    EXPECT_EQ(scroll->contentPosition(), -60) << "the same passage";
    EXPECT_TRUE(t.h.find("問二"));
    ASSERT_TRUE(t.h.tap("下一題"));
    t.h.advance(400);
    // The third question has a different passage, and keeping the offset would open it somewhere
    // in the middle, so the position returns to the top.
    EXPECT_EQ(scroll->contentPosition(), 0) << "another passage";
}

// The last option must stay last however the others are ordered, as its text refers to the ones
// above it. Three options remain to be shuffled, which gives six orders; with a fair shuffle,
// twelve questions all staying in stored order has a chance of one in 6 to the 12th, so the check
// for any change is practically never a false alarm.
TEST(QuizScreen, RandomOrderKeepsAnAllOfTheAboveOptionLast)
{
    Quiz t;
    std::vector<Question> set;
    for (int i = 0; i < 12; ++i)
        set.push_back(makeQ(QStringLiteral("o_%1").arg(i), "何者正確？",
                            {"甲", "乙", "丙", "以上皆是"}, "D"));
    t.enter(set, true);
    bool shuffled = false;
    for (const std::vector<int> &order : t.scene()->run().optionOrder) {
        ASSERT_EQ(order.size(), 4u);
        EXPECT_EQ(order.back(), 4);
        shuffled = shuffled || order != std::vector<int>{1, 2, 3, 4};
    }
    EXPECT_TRUE(shuffled);
    // Labels follow the display position, whatever the record letter.
    const std::vector<int> &first = t.scene()->run().optionOrder[0];
    for (int p = 0; p < 4; ++p) {
        // The order holds 1-based record numbers, so a value of 3 becomes 'A' + 3 - 1 = 'C', the
        // name of the row. The label, in contrast, follows the position p, and the two must meet
        // in the same row.
        DisplayObject *row = t.h.find(QStringLiteral("option") + QChar('A' + first[p] - 1));
        DisplayObject *label = t.h.find(QStringLiteral("(%1)").arg(QChar('A' + p)));
        ASSERT_TRUE(row && label);
        EXPECT_TRUE(row->contentBounds().contains(label->contentBounds().center())) << p;
    }
}

// With this setting the right options are marked without a tap, and since the user answered
// nothing, nothing is booked. The order stays as stored even though a shuffle was asked for.
TEST(QuizScreen, ShowAnswerSettingOpensEveryQuestionAnswered)
{
    Quiz t;
    t.key("setting_showAnswer", "1");
    t.enter({single("t_1"), multiple("m_1")}, true);
    EXPECT_EQ(t.marked("rightMark"), "C");
    EXPECT_EQ(t.scene()->run().optionOrder[0], (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(t.h.tap("下一題"));
    EXPECT_EQ(t.marked("rightMark"), "AC");
    EXPECT_EQ(t.marked("wrongMark"), "");
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "0");
}

TEST(QuizScreen, EndingAndLeaving)
{
    Quiz t;
    t.enter({single("t_1"), single("t_2")});
    // The prompt appears before anything ends, and NO has to leave the run as it was. The test
    // answers a question afterwards to show that it is still usable.
    ASSERT_TRUE(t.h.tap("結束測驗"));
    ASSERT_TRUE(t.h.find("是否要結束測驗?"));
    ASSERT_TRUE(t.h.tap("NO"));
    EXPECT_EQ(t.h.currentScene(), "quiz");
    ASSERT_TRUE(t.tapOption("A"));
    // The back button asks the same and returns to the chapter list; the files stay.
    t.h.tapAt({24, t.g().topBgY0 + t.g().topBgY / 2});
    ASSERT_TRUE(t.h.find("是否要結束測驗?"));
    ASSERT_TRUE(t.h.tap("YES"));
    EXPECT_EQ(t.h.currentScene(), "level1");
    // Leaving keeps the reply (1 for A, null for the open question) and the counts on file, which
    // is what a later resume reads.
    EXPECT_EQ(t.file("repliedOptions.json"), QJsonArray({1, QJsonValue()}));
    EXPECT_EQ(t.file("continueQuiz.json").toObject().value("wrongNum"), 1);
}

TEST(QuizScreen, ResumeReopensTheLastQuestionWithItsMarksAndCounts)
{
    Quiz t;
    t.enter({single("t_1"), single("t_2"), single("t_3")}, true);
    // The orders are copied while the first run is alive. The resumed run must show the same ones,
    // because replies are saved as record numbers and the user expects every question to look as
    // it did.
    const std::vector<std::vector<int>> orders = t.scene()->run().optionOrder;
    ASSERT_TRUE(t.tapOption("A"));
    ASSERT_TRUE(t.h.tap("下一題"));
    ASSERT_TRUE(t.tapOption("C"));
    EXPECT_TRUE(t.h.pressBack());
    ASSERT_TRUE(t.h.tap("YES"));
    ASSERT_EQ(t.h.currentScene(), "level1");

    // The counts are cleared on purpose, so that the values checked below can only have come from
    // the saved files.
    t.g().rightNum = t.g().wrongNum = 0;
    t.g().continueQuizMode = true;
    t.h.composer().gotoScene("quiz");
    t.h.advance(300);
    EXPECT_EQ(t.counter(), "2/3");
    EXPECT_EQ(t.marked("rightMark"), "C");
    EXPECT_EQ(t.g().rightNum, 1);
    EXPECT_EQ(t.g().wrongNum, 1);
    ASSERT_EQ(t.g().wrongQuizArray.size(), 1u);
    EXPECT_EQ(t.scene()->run().optionOrder, orders);
    ASSERT_TRUE(t.h.tap("上一題"));
    EXPECT_EQ(t.marked("wrongMark"), "A");
    // Two questions were answered before leaving. Rebuilding their marks and counts on resume must
    // not book them again.
    EXPECT_EQ(t.h.readDocument("sumAllNum"), "2");
}

TEST(QuizScreen, AnOpenOverlayInViewBlocksTheBottomButtons)
{
    Quiz t;
    t.enter({single("t_1"), single("t_2")});
    auto *overlay = new Group(t.h.composer().scene("quiz")->view());
    auto *page = new Rect(overlay, 160, 300, 320, 100);
    // The page has to be in the display tree and within the view to count as open, but it does not
    // need to be seen. The near-zero alpha keeps it present without covering the screen.
    page->setAlpha(0.01);
    t.g().formGroup = overlay;
    // The tap falls 20 units above the bottom height, on the right part of the button row, where
    // the next button sits. The same point is tapped again below, so the position of the overlay
    // is the only thing that changes.
    t.h.tapAt({264, 480 - t.g().bottomHeight - 20});
    EXPECT_EQ(t.counter(), "1/2") << "in view: the bar ignores the tap";
    overlay->setX(-400); // a search page moved out of view by its hide button
    t.h.tapAt({264, 480 - t.g().bottomHeight - 20});
    EXPECT_EQ(t.counter(), "2/2");
    EXPECT_FALSE(t.g().formGroup) << "showing another question closes the overlay";
}

TEST(QuizScreen, DesktopResumeRecordOpensItsQuestionOnceFromTheChapterList)
{
    // The three cases are a number inside the set, one beyond its three questions, and a valid one
    // without the resume flag. 3 opens question 3, 9 falls back to question 1, and without the
    // flag the record is neither followed nor used up.
    struct Case {
        int nowNum;
        bool resume; // started by the chapter list's resume, not by a tapped row
        int expected;
    } cases[] = {{3, true, 3}, {9, true, 1}, {3, false, 1}};
    for (const Case &c : cases) {
        Quiz t(options(Profile::Win));
        t.g().LLLLL = QJsonObject{{"select11", 0}, {"select1", "烘焙食品"}, {"nowNum", c.nowNum}};
        t.g().desktopResumeLaunch = c.resume;
        t.h.composer().gotoScene("level1");
        t.enter({single("t_1"), single("t_2"), single("t_3")});
        EXPECT_EQ(t.counter(), QStringLiteral("%1/3").arg(c.expected)) << c.nowNum;
        // The flag is cleared in every case, so it applies to one launch only and cannot redirect
        // a quiz that is opened later.
        EXPECT_FALSE(t.g().desktopResumeLaunch);
        if (!c.resume) {
            EXPECT_EQ(t.g().LLLLL->value("nowNum").toInt(), c.nowNum) << "left for the resume";
            continue;
        }
        EXPECT_EQ(t.g().LLLLL, QJsonObject()) << "used up";
        // Leaving by the back button empties the record on file too.
        t.h.tapAt({24, t.g().topBgY0 + t.g().topBgY / 2});
        ASSERT_TRUE(t.h.tap("YES"));
        EXPECT_EQ(t.file("LLLLL.json"), QJsonObject());
    }
}

TEST(QuizScreen, UnusableResumeFilesStartANewRunWithoutLosingThem)
{
    Quiz t;
    // The record parses as JSON but does not fit: 7 lies beyond the two questions, and a count is
    // given as text. The replies file below cannot be parsed at all, so both kinds of damage are
    // met in one start.
    t.store().saveJsonTable(QJsonValue(QJsonObject{{"nowNum", 7}, {"rightNum", "x"}}),
                            "continueQuiz.json");
    QFile broken(t.h.documentPath("repliedOptions.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("[1, 2,");
    broken.close();
    // The setup is written out here instead of calling enter, which would switch the resume mode
    // off and so never read the damaged files.
    t.g().continueQuizMode = true;
    t.key("setting_random_answer", "1");
    t.g().select0 = QStringLiteral("丙級檢定題庫");
    t.g().select1 = QStringLiteral("烘焙食品");
    t.g().quizArray = {single("t_1"), single("t_2")};
    t.h.composer().gotoScene("quiz");
    t.h.advance(300);
    EXPECT_EQ(t.h.currentScene(), "quiz");
    EXPECT_EQ(t.counter(), "1/2");
    ASSERT_TRUE(t.tapOption("C"));
    EXPECT_EQ(t.g().rightNum, 1);
    const QStringList aside =
        QDir(t.h.documentsDir()).entryList({QStringLiteral("repliedOptions.json.corrupt-*")});
    EXPECT_EQ(aside.size(), 1) << "the unreadable file is kept aside";
}

TEST(QuizScreen, LongTitleShrinksAndBreaks)
{
    Quiz t;
    // The book name alone has 21 full-width characters, about 294 units at size 14, which is wider
    // than the 230 allowed. The title therefore has to be shrunk, and the small margin in the
    // check allows for rounding.
    t.enter({single("t_1")}, false, QStringLiteral("烘焙食品乙級技術士技能檢定學科測試題庫全集"));
    auto *title = qobject_cast<Text *>(t.h.find("quizTitle"));
    ASSERT_TRUE(title);
    EXPECT_LT(title->fontSize(), 14);
    EXPECT_LE(title->width(), 230.01);
}

TEST(QuizScreen, ExplanationOpensOnceAnsweredAndStaysOpen)
{
    Quiz t;
    Question q = single("e_1");
    // The explanation lists (C) before (A). The options are in stored order, so the text shown
    // must be sorted to match, with (A) first, while the introductory line carries no letter.
    q.Link = QStringLiteral(
        "脂溶性維生素為A、D、E、K。\n(C)維生素D為脂溶性維生素。\n(A)維生素C為水溶性。");
    t.enter({q, single("t_2")});
    // The button must not be there before the answer, as the explanation would give it away.
    EXPECT_FALSE(t.h.find("解析"));
    ASSERT_TRUE(t.tapOption("C"));
    ASSERT_TRUE(t.h.tap("解析"));
    DisplayObject *text = t.h.find("explanationText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().contains("(A)維生素C為水溶性。\n(C)維生素D")) << text->text();
    EXPECT_FALSE(t.h.find("解析"));
    EXPECT_TRUE(t.h.find("explanationLogo"));
    ASSERT_TRUE(t.h.tap("下一題"));
    ASSERT_TRUE(t.h.tap("上一題"));
    EXPECT_TRUE(t.h.find("explanationText")) << "opened by itself again";
}

// ---- Screenshots of every record form ----

std::vector<Question> gallery()
{
    Question link = single("g_1");
    link.Link = QStringLiteral("脂溶性維生素為A、D、E、K。\n(A)(B)(D)"
                               "維生素C及維生素B群都是水溶性維生素。\n(C)維生素D為脂溶性維生素。");
    Question ef = makeQ("g_4", "下列數值中，何者有四位有效數字？",
                        {"0.0025", "2.500", "250", "0.25", "25", "2.5×10^3"}, "B");
    Question chem = makeQ("g_5", "pH＝3的溶液，其氫離子濃度[H^+]為多少？H&2SO&4的分子量約為多少？",
                          {"10^-^3 M", "10^3 M", "3 M", "10^-^1^1 M"}, "A");
    Question english =
        makeQ("g_7",
              "A guest calls the front desk and asks to be woken up at 6:30 "
              "tomorrow morning. Which service does the guest want?",
              {"turndown service", "a wake-up call", "room service", "valet parking"}, "B");
    english.EN = QStringLiteral("1");
    const QString passage = QStringLiteral(
        "某素食餐廳本月期初存貨 30,000 元，本月進貨 120,000 元，期末盤點存貨 25,000 元，"
        "本月餐飲營業收入 400,000 元。");
    // The order of this list is the order of the screenshot steps in the test below, which moves
    // through the set one question at a time. A question inserted here needs a step there as well.
    return {link,
            multiple("g_2"),
            withPassage("g_3a", passage, "本月的食材耗用成本為多少？"),
            ef,
            chem,
            written("g_6"),
            english};
}

/// Profile, dark mode, and a tall phone with a status bar, a notch and a home indicator.
class Gallery : public ::testing::TestWithParam<std::tuple<Profile, bool, bool>> {};

TEST_P(Gallery, EveryRecordForm)
{
    const auto [profile, dark, tall] = GetParam();
    const char *profileName = profile == Profile::Win   ? "win"
                              : profile == Profile::Ios ? "ios"
                                                        : "android";
    // The parts join to tags such as "win_light" or "ios_tall_dark", so each combination writes
    // its own screenshots and none overwrites another.
    const QString tag =
        QStringLiteral("%1%2_%3").arg(profileName, tall ? "_tall" : "", dark ? "dark" : "light");
    Harness::Options o = options(profile, dark);
    if (tall) {
        const Harness::Options phone = Harness::tallPhone(profile);
        o.windowSize = phone.windowSize;
        o.insets = phone.insets;
    }
    Quiz t(o);
    // Stars and a heart are put on file for two of the questions before entering, so that the
    // screenshots also show these states without having to earn them first.
    t.store().saveJsonTable(QJsonValue(QJsonObject{{"g_3a", 2}}), "saveProgress.json");
    t.store().saveJsonTable(QJsonValue(QJsonObject{{"g_2", 1}}), "pastExam.json");
    t.enter(gallery());
    // Each screenshot shows the window as it is and differs from the one before it: a step
    // that changed nothing on the screen, or a blank grab, fails here.
    QImage previous;
    // The image starts out null, so the first screenshot always differs from it. An ASSERT inside
    // a lambda only leaves the lambda, so after a wrong image size the test goes on with the next
    // step.
    const auto shot = [&](const char *what) {
        const QString path = t.h.screenshot(QStringLiteral("quiz_%1_%2").arg(tag, what));
        const QImage image(path);
        ASSERT_EQ(image.size(), t.h.stage().window()->size()) << path.toStdString();
        EXPECT_NE(image, previous) << "nothing changed on the screen: " << path.toStdString();
        previous = image;
    };
    // The colour drawn at the middle of an option row's free right end, as the screenshot
    // taken last shows it.
    const auto rowColour = [&](const char *letter) {
        // The colour is read from the last screenshot and not from the live screen, so a shot has
        // to be taken after the tap and before this call. The row, however, is looked up live, so
        // both must show the same question.
        DisplayObject *row = t.h.find(QStringLiteral("option") + QLatin1String(letter));
        if (!row)
            return QColor();
        const QRectF b = row->contentBounds();
        // The bounds are in content units while the image is in window pixels, so the point has to
        // be converted. Staying 6 units inside the right edge avoids the text of the option and
        // samples the plain fill.
        const QPointF p =
            t.h.stage().contentToHost(QRectF(b.right() - 6, b.center().y(), 0, 0)).topLeft();
        return QColor(previous.pixel(p.toPoint()));
    };
    // The margin of 15 keeps neutral greys and slight tints from counting as a colour. A row of
    // red 220 and green 240 is greenish, and one of 235 and 240 is not.
    const auto greenish = [](QColor c) { return c.green() > c.red() + 15; };
    const auto reddish = [](QColor c) { return c.red() > c.green() + 15; };
    const auto next = [&] {
        // The desktop has no single-step button, only the ones that move by twenty, so there the
        // next question is reached with a swipe.
        if (profile == Profile::Win)
            t.h.drag({250, 300}, {150, 300}, 10, 200);
        else
            ASSERT_TRUE(t.h.tap("下一題"));
    };
    shot("1_single");
    ASSERT_TRUE(t.tapOption("C"));
    ASSERT_TRUE(t.h.tap("解析"));
    shot("1_single_right");
    EXPECT_TRUE(greenish(rowColour("C"))) << "the chosen right row is tinted green";
    EXPECT_FALSE(greenish(rowColour("A")) || reddish(rowColour("A")));
    next();
    ASSERT_TRUE(t.tapOption("A"));
    ASSERT_TRUE(t.tapOption("B"));
    shot("2_multiple_selected");
    ASSERT_TRUE(t.h.tap("送出"));
    shot("2_multiple_wrong");
    EXPECT_TRUE(greenish(rowColour("A"))) << "a chosen right option of a wrong answer";
    EXPECT_TRUE(reddish(rowColour("B"))) << "a chosen wrong option";
    next();
    shot("3_passage");
    next();
    // E exists only on the six-option question and is wrong there, so this step covers both the
    // additional rows and the difference between a chosen wrong row and the right row left
    // unchosen.
    ASSERT_TRUE(t.tapOption("E"));
    shot("4_options_EF_wrong");
    EXPECT_TRUE(reddish(rowColour("E")));
    EXPECT_FALSE(reddish(rowColour("B")) || greenish(rowColour("B")))
        << "the right row not chosen carries only its mark";
    next();
    shot("5_scripts");
    next();
    shot("6_written");
    ASSERT_TRUE(t.h.tap("顯示答案"));
    ASSERT_TRUE(t.h.tap("記得"));
    shot("6_written_revealed");
    next();
    shot("7_english");
    ASSERT_TRUE(t.tapOption("B"));
    shot("7_english_right");
    EXPECT_TRUE(greenish(rowColour("B")));
    // The screen's own background: light, or the dark background in dark mode.
    const QColor background = previous.pixel(4, previous.height() / 2);
    // The sample is taken 4 pixels from the left edge at half height, beside the content.
    // Comparing lightness with 128 tells light from dark without fixing the exact colour.
    EXPECT_EQ(background.lightness() > 128, !dark) << background.name().toStdString();
}

// The values follow the order of the tuple: profile, dark mode, tall. Two profiles, two modes and
// one window shape give four runs, and the tall phone below adds two more.
INSTANTIATE_TEST_SUITE_P(Profiles, Gallery,
                         ::testing::Combine(::testing::Values(Profile::Android, Profile::Win),
                                            ::testing::Bool(), ::testing::Values(false)));
INSTANTIATE_TEST_SUITE_P(TallPhone, Gallery,
                         ::testing::Combine(::testing::Values(Profile::Ios), ::testing::Bool(),
                                            ::testing::Values(true)));

} // namespace
