// The question screen's rules as plain functions: title and its fitting, moves, swipes, text
// size steps, passages and scrolling, row heights, script marks, the English mode and what a
// tap on an option does.

#include "lib/quizRules.h"

#include <gtest/gtest.h>
#include <ostream>

// Failure messages name their inputs; QString has no stream operator of its own.
static std::ostream &operator<<(std::ostream &os, const QString &s)
{
    // Used for the inputs that the tests stream after an expectation with <<.
    return os << s.toStdString();
}
// Googletest prints compared values through this one. It stands in the global namespace because
// QString does, which is where argument-dependent lookup searches.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}

namespace vastelo::quizRules {
// These two printers sit in the namespace of their types for the same lookup reason.
static void PrintTo(const FittedTitle &f, std::ostream *os)
{
    *os << '"' << f.text.toStdString() << "\" at " << f.size;
}
static void PrintTo(const MoveResult &m, std::ostream *os)
{
    *os << "kind " << int(m.kind) << " position " << m.position;
}
} // namespace vastelo::quizRules

using namespace vastelo;
using namespace vastelo::quizRules;

namespace {

// The chapter comes first, then the book. The self-made questions show the chapter alone, and each
// "年考古題" turns into "-", so "112年考古題" with "餐旅群" gives "112- 餐旅群".
TEST(QuizTitle, JoinsChapterAndBookByTheRules)
{
    const QString longBook = QString(22, QChar(0x4E00)); // 22 characters of 3 bytes: 66 bytes
    // 21 characters of 3 bytes and 2 of one byte make 65, one byte less than longBook. At 66 bytes
    // the book moves to a second line, at 65 it stays behind a space.
    const QString bookOf65 = QString(21, QChar(0x4E00)) + QStringLiteral("ab");
    struct Case {
        QString select0, select1, select2, expected;
    } cases[] = {
        {"丙級檢定題庫", "烘焙食品", "隨機試題", "隨機試題 烘焙食品"},
        {"自訂題庫", "我製作的試題", "我的測驗", "我的測驗"},
        {"四技二專統測", "餐旅群", "112年考古題", "112- 餐旅群"},
        {"四技二專統測", "年考古題", "年考古題", "- -"},
        {"丙級檢定題庫", longBook, "第一章", "第一章\n" + longBook},
        {"丙級檢定題庫", bookOf65, "第一章", "第一章 " + bookOf65},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quizTitle(c.select0, c.select1, c.select2), c.expected) << c.select1;
}

// Only a Link with text in it counts: one that was never set and one set to an empty string are
// both skipped. Two of the four questions give "(2)", while a count of zero adds no suffix at all.
TEST(QuizTitle, DesktopCountsQuestionsWithAnExplanation)
{
    Question with, empty, none;
    with.Link = QStringLiteral("解析");
    empty.Link = QString();
    EXPECT_EQ(withExplanationCount("章", {with, empty, none, with}), "章(2)");
    EXPECT_EQ(withExplanationCount("章", {empty, none}), "章");
    EXPECT_EQ(withExplanationCount("章", {}), "章");
}

/// Every character is one unit wide at size 1; a text is as wide as its longest line.
double monospace(const QString &text, double size)
{
    // Only the longest line matters, so a line break really makes a title narrower for the
    // fitting.
    qsizetype longest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, line.size());
    return double(longest) * size;
}

// The width to fit is 230 when none is passed. Each step takes 0.5 off the starting size of 14, so
// twenty steps end at 4. The last case is still 240 wide there and is returned all the same: the
// fitting gives up instead of shrinking on.
TEST(QuizTitle, FitsInTwentyStepsAndBreaksAtSpacesFromTheThirteenth)
{
    const QString a15(15, QLatin1Char('a')), b15(15, QLatin1Char('b')), c15(15, QLatin1Char('c'));
    const QString a20(20, QLatin1Char('a')), b20(20, QLatin1Char('b'));
    // The three words are 47 wide. Step 13 reaches 7.5, breaks once and grows to 8.5, where the
    // longer line of 31 still needs 263.5. Step 14 goes to 8, where 248 is still too wide, breaks
    // again and ends at 9, with 135.
    struct Case {
        QString title;
        FittedTitle expected;
    } cases[] = {
        {"短標題", {"短標題", 14}},
        // 20 wide: 280 at 14, fits at 11.5 (230 is not wider than 230).
        {QString(20, QLatin1Char('x')), {QString(20, QLatin1Char('x')), 11.5}},
        // 12 steps take it to 8; the 13th to 7.5, still too wide, so it breaks and grows by 1.
        {a20 + " " + b20, {a20 + "\n" + b20, 8.5}},
        // Three words: a break in step 13 leaves 31 wide lines, another in step 14.
        {a15 + " " + b15 + " " + c15, {a15 + "\n" + b15 + "\n" + c15, 9}},
        // No space to break at: all 20 steps shrink it.
        {QString(60, QLatin1Char('y')), {QString(60, QLatin1Char('y')), 4}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitQuizTitle(c.title, monospace), c.expected) << c.title;
}

// The title is centred on x 160, so its width is twice the room between 160 and 6 units before the
// counter, held between 0 and 230. A counter at 280 gives 2 * (280 - 6 - 160) = 228; from 281 on
// the upper limit applies.
TEST(QuizTitle, WidthBesideTheCounterKeepsSixUnitsFree)
{
    const struct {
        double counterLeft, width;
    } cases[] = {{300, 230}, {281, 230}, {280, 228}, {262, 192}, {160, 0}, {100, 0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(titleWidthBeside(c.counterLeft), c.width) << c.counterLeft;
    // A title fitted to that width ends 6 units before the counter.
    const auto monospace = [](const QString &t, double size) { return t.size() * size; };
    // 16 characters at 12 are exactly 192 wide. Half of that right of 160 ends at 256, which is
    // 262 - 6.
    const FittedTitle f = fitQuizTitle(QString(16, QLatin1Char('x')), monospace, 192);
    EXPECT_LE(160 + monospace(f.text, f.size) / 2, 262 - 6);
    EXPECT_DOUBLE_EQ(f.size, 12);
}

TEST(QuizTitle, CounterIsPositionOverCount)
{
    EXPECT_EQ(counterText(3, 40), "3/40");
    EXPECT_EQ(counterText(1, 1), "1/1");
}

// Positions count from 1. Single steps past an end report a notice and jumps that are already at
// the end do nothing, while a swipe past the last question asks with a prompt and one before the
// first does nothing.
TEST(QuizMoves, ResolveAtTheEndsAndInside)
{
    using K = MoveResult::Kind;
    // Steps of 20 stop at the ends instead of being refused: 30 of 40 goes to 40, not 50, and 12
    // goes back to 1. In the cases where nothing is shown, the result carries the unchanged
    // position.
    struct Case {
        Move move;
        int position, count;
        MoveResult expected;
    } cases[] = {
        {Move::Next, 3, 10, {K::Show, 4}},          {Move::Next, 10, 10, {K::LastNotice, 10}},
        {Move::Previous, 3, 10, {K::Show, 2}},      {Move::Previous, 1, 10, {K::FirstNotice, 1}},
        {Move::Next20, 3, 40, {K::Show, 23}},       {Move::Next20, 30, 40, {K::Show, 40}},
        {Move::Next20, 40, 40, {K::Nothing, 40}},   {Move::Previous20, 30, 40, {K::Show, 10}},
        {Move::Previous20, 12, 40, {K::Show, 1}},   {Move::Previous20, 1, 40, {K::Nothing, 1}},
        {Move::First, 7, 10, {K::Show, 1}},         {Move::First, 1, 10, {K::Nothing, 1}},
        {Move::Last, 7, 10, {K::Show, 10}},         {Move::Last, 10, 10, {K::Nothing, 10}},
        {Move::SwipeNext, 4, 10, {K::Show, 5}},     {Move::SwipeNext, 10, 10, {K::EndPrompt, 10}},
        {Move::SwipePrevious, 4, 10, {K::Show, 3}}, {Move::SwipePrevious, 1, 10, {K::Nothing, 1}},
        {Move::Next, 1, 1, {K::LastNotice, 1}},     {Move::Previous, 1, 1, {K::FirstNotice, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveMove(c.move, c.position, c.count), c.expected)
            << int(c.move) << " at " << c.position << "/" << c.count;
}

// Letters A to F and digits 1 to 6 name the same six options, counted from 1. G, 0 and 7 lie just
// outside and must give no key at all, so that they stay free for other handling.
TEST(QuizMoves, DesktopKeys)
{
    using K = DesktopKey::Kind;
    // The option rows spell out Move::Next only to reach the third field, the option number.
    struct Case {
        int key;
        std::optional<DesktopKey> expected;
    } cases[] = {
        {Qt::Key_Left, DesktopKey{K::Move, Move::Previous}},
        {Qt::Key_Right, DesktopKey{K::Move, Move::Next}},
        {Qt::Key_PageUp, DesktopKey{K::Move, Move::Previous20}},
        {Qt::Key_PageDown, DesktopKey{K::Move, Move::Next20}},
        {Qt::Key_Home, DesktopKey{K::Move, Move::First}},
        {Qt::Key_End, DesktopKey{K::Move, Move::Last}},
        {Qt::Key_Return, DesktopKey{K::Submit}},
        {Qt::Key_Enter, DesktopKey{K::Submit}},
        {Qt::Key_A, DesktopKey{K::Option, Move::Next, 1}},
        {Qt::Key_D, DesktopKey{K::Option, Move::Next, 4}},
        {Qt::Key_F, DesktopKey{K::Option, Move::Next, 6}},
        {Qt::Key_1, DesktopKey{K::Option, Move::Next, 1}},
        {Qt::Key_4, DesktopKey{K::Option, Move::Next, 4}},
        {Qt::Key_6, DesktopKey{K::Option, Move::Next, 6}},
        {Qt::Key_G, std::nullopt},
        {Qt::Key_0, std::nullopt},
        {Qt::Key_7, std::nullopt},
        {Qt::Key_Up, std::nullopt},
        {Qt::Key_Space, std::nullopt},
        {Qt::Key_Escape, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desktopKey(c.key), c.expected) << "key " << c.key;
}

// The first flag belongs to the backward end and the second to the forward end. A run of one
// question is at both ends at once, so both are set.
TEST(QuizMoves, NavButtonsDimAtTheEnds)
{
    struct Case {
        int position, count;
        NavDimming expected;
    } cases[] = {
        {1, 10, {true, false}},
        {5, 10, {false, false}},
        {10, 10, {false, true}},
        {1, 1, {true, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(navDimming(c.position, c.count), c.expected) << c.position << "/" << c.count;
}

// One reported touch position with its time in milliseconds.
struct Step {
    double x, y, time;
};

// A swipe needs more than 40 units sideways, less than 20 units of drift and at most 500 ms since
// the touch began. With the edge rule on, touches that begin at x 20 or less, or beyond 300, never
// count.
TEST(QuizSwipe, DistanceTimeDriftAndTheEdgeRule)
{
    // The cases sit in pairs around each limit: 40 against 41 units, 500 against 501 ms, a drift
    // of 20 against 19.5, and a start at 20 against 20.5. A move that fails the test does not
    // spoil the touch, but one that succeeds uses it up.
    struct Case {
        const char *what;
        bool edgeRule;
        Step start;
        std::vector<Step> moves;
        std::vector<Swipe> expected; // one per move
    } cases[] = {
        {"leftwards",
         true,
         {200, 200, 0},
         {{170, 202, 100}, {150, 203, 200}},
         {Swipe::None, Swipe::Leftwards}},
        {"rightwards", true, {100, 200, 0}, {{141, 200, 100}}, {Swipe::Rightwards}},
        {"40 is not more than 40", true, {100, 200, 0}, {{140, 200, 100}}, {Swipe::None}},
        {"at 500 ms", true, {200, 200, 0}, {{150, 200, 500}}, {Swipe::Leftwards}},
        {"after 500 ms", true, {200, 200, 0}, {{150, 200, 501}}, {Swipe::None}},
        {"drift of 20", true, {200, 200, 0}, {{150, 220, 100}}, {Swipe::None}},
        {"drift under 20", true, {200, 200, 0}, {{150, 180.5, 100}}, {Swipe::Leftwards}},
        {"once per touch",
         true,
         {200, 200, 0},
         {{150, 200, 100}, {100, 200, 150}},
         {Swipe::Leftwards, Swipe::None}},
        {"drift first, then straight",
         true,
         {200, 200, 0},
         {{190, 230, 50}, {150, 205, 100}},
         {Swipe::None, Swipe::Leftwards}},
        {"left edge on the phone", true, {20, 200, 0}, {{80, 200, 100}}, {Swipe::None}},
        {"just off the left edge", true, {20.5, 200, 0}, {{80, 200, 100}}, {Swipe::Rightwards}},
        {"right edge on the phone", true, {300.5, 200, 0}, {{240, 200, 100}}, {Swipe::None}},
        {"x 300 is inside", true, {300, 200, 0}, {{240, 200, 100}}, {Swipe::Leftwards}},
        {"edges elsewhere", false, {10, 200, 0}, {{80, 200, 100}}, {Swipe::Rightwards}},
    };
    for (const Case &c : cases) {
        // A fresh tracker for each case, since a touch that has already given a swipe gives no
        // other.
        SwipeTracker t(c.edgeRule);
        t.begin(c.start.x, c.start.y, c.start.time);
        // The loop below indexes both lists with the same number, so it must not run on lists of
        // different length.
        ASSERT_EQ(c.moves.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.moves.size(); ++i)
            EXPECT_EQ(t.move(c.moves[i].x, c.moves[i].y, c.moves[i].time), c.expected[i])
                << c.what << ", move " << i;
    }
}

// A second begin() without an end() between them is the same touch reported again, so the clock
// keeps running from the first one.
TEST(QuizSwipe, ALateReportOfTheSameTouchKeepsItsStartTime)
{
    SwipeTracker t(true);
    t.begin(200, 200, 1000); // the press on an option row
    t.begin(200, 200, 1300); // the scroll view takes the drag over
    // Measured from 1300 the move would take only 250 ms and count as a swipe. Measured from the
    // press it takes 550 ms and is too slow.
    EXPECT_EQ(t.move(150, 200, 1550), Swipe::None) << "550 ms after the press";

    SwipeTracker u(true);
    u.begin(200, 200, 1000);
    // end() is what makes the next begin() a new touch; now the time counts from 1300 and the same
    // move is accepted after 250 ms.
    u.end();
    u.begin(200, 200, 1300); // a new touch at the same place
    EXPECT_EQ(u.move(150, 200, 1550), Swipe::Leftwards);
    u.end();
    EXPECT_EQ(u.move(100, 200, 1560), Swipe::None) << "no touch";
}

// A saved 0 and a missing value both mean the default of 16.5, and other sizes are taken as they
// are.
TEST(QuizTextSize, StepsAndTheSavedValue)
{
    EXPECT_DOUBLE_EQ(labelSizeFromKey(0.0), 16.5);
    EXPECT_DOUBLE_EQ(labelSizeFromKey(std::nullopt), 16.5);
    EXPECT_DOUBLE_EQ(labelSizeFromKey(18.1), 18.1);
    // One step is 0.8. The limits of 8 and 25 are checked before the step and not after it, so 8.1
    // may still go down to 7.3 and 24.9 up to 25.7, while 8 and 25 themselves stay put in that
    // direction.
    struct Case {
        double size, smaller, larger;
    } cases[] = {
        {16.5, 15.7, 17.3}, {8.1, 7.3, 8.9}, {8, 8, 8.8},        {7.5, 7.5, 8.3},
        {24.9, 24.1, 25.7}, {25, 24.2, 25},  {25.3, 24.5, 25.3},
    };
    for (const Case &c : cases) {
        // 0.8 has no exact binary form, so the sums are compared with a small tolerance.
        EXPECT_NEAR(smallerLabelSize(c.size), c.smaller, 1e-9) << c.size;
        EXPECT_NEAR(largerLabelSize(c.size), c.larger, 1e-9) << c.size;
    }
}

// A passage that is only blanks works as a layout signal. Of the lengths tried here, one and four
// blanks leave a gap at the top, five and seven do nothing, and eight are shown like a real
// passage. Text is shown at whatever length is tried, even with blanks around it.
TEST(QuizContent, PassageAndQuestionSpacing)
{
    using Opt = std::optional<QString>;
    struct Case {
        Opt QQ;
        bool shown, topGap;
    } cases[] = {
        {std::nullopt, false, false},       {QString(), false, false},
        {QString(" "), false, true},        {QString("    "), false, true},
        {QString("     "), false, false},   {QString("       "), false, false},
        {QString("        "), true, false}, {QString("閱讀下文"), true, false},
        {QString(" 文 "), true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(showsPassage(c.QQ), c.shown) << c.QQ.value_or("(absent)");
        EXPECT_EQ(passageLeavesTopGap(c.QQ), c.topGap) << c.QQ.value_or("(absent)");
    }
    // Up to two blanks count as no question text. Three blanks do leave a space, and so does a
    // shorter text with a real character in it.
    for (const char *q : {"", " ", "  "})
        EXPECT_FALSE(spaceAfterQuestion(q)) << q;
    for (const char *q : {"   ", "問題", " 問"})
        EXPECT_TRUE(spaceAfterQuestion(q)) << q;
}

// The view keeps its place only when both questions have the same, non-empty passage. Two absent
// or two empty passages are no shared passage, so the next question starts at the top. A single
// blank does count as shared, although it is not shown.
TEST(QuizContent, ScrollBackUnlessThePassageIsShared)
{
    using Opt = std::optional<QString>;
    struct Case {
        Opt previous, next;
        bool toTop;
    } cases[] = {
        {QString("甲"), QString("甲"), false}, {QString("甲"), QString("乙"), true},
        {std::nullopt, std::nullopt, true},    {QString("甲"), std::nullopt, true},
        {std::nullopt, QString("甲"), true},   {QString(), QString(), true},
        {QString(" "), QString(" "), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scrollsToTop(c.previous, c.next), c.toTop)
            << c.previous.value_or("(absent)") << " -> " << c.next.value_or("(absent)");
}

TEST(QuizContent, OptionRowHeights)
{
    struct Case {
        double r;
        int options;
        double textHeight, expected;
    } cases[] = {
        {1, 4, 20, 41},       {0.8, 4, 10, 32.8}, {1.44, 4, 10, 49.2}, {1, 2, 20, 49.2},
        {1.44, 2, 10, 59.04}, {1, 4, 40, 56},     {1, 6, 25, 41},      {1, 2, 40, 56},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(optionRowHeight(c.r, c.options, c.textHeight), c.expected, 1e-9)
            << "r " << c.r << ", " << c.options << " options, text " << c.textHeight;
    // Rows count from 0 here, unlike the option numbers elsewhere, which start at 1.
    EXPECT_EQ(displayLabel(0), "(A)");
    EXPECT_EQ(displayLabel(5), "(F)");
}

// "&" lowers and "^" raises the single character that follows, so each digit of a longer number
// needs a mark of its own: "&1&2" gives "₁₂".
TEST(QuizContent, ScriptMarksBecomeRaisedAndLoweredCharacters)
{
    // Where the next character has no raised or lowered form, or there is none because the text
    // ends, the mark stays as written; "R&D" must not lose its "&". The full-width plus and the
    // minus sign are known as well as the plain ones, and "^." gives a middle dot.
    struct Case {
        QString written, shown;
    } cases[] = {
        {"H&2SO&4", "H₂SO₄"},
        {"10^-^3 M", "10⁻³ M"},
        {"[H^+]", "[H⁺]"},
        {"x^2+y^2=r^2", "x²+y²=r²"},
        {"e^x", "eˣ"},
        {"Fe^3^＋", "Fe³⁺"},
        {"C&6H&1&2O&6", "C₆H₁₂O₆"},
        {"SO&4^2^−", "SO₄²⁻"},
        {"a^.b", "a·b"},
        {"R&D", "R&D"},
        {"A & B", "A & B"},
        {"^Q", "^Q"},
        {"結尾^", "結尾^"},
        {"沒有記號", "沒有記號"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scriptMarks(c.written), c.shown) << c.written;
}

// Either name can make a book English, as "英文" does as the first one. Containing the word is not
// enough, though: the two books that join it to another subject stay out.
TEST(QuizEnglish, BooksAndSingleQuestions)
{
    struct Case {
        QString select0, select1;
        bool english;
    } cases[] = {
        {"四技二專統測", "外國語（英語）", true},
        {"丙級檢定題庫", "英文", true},
        {"英文", "單字", true},
        {"四技二專統測", "商業英文", true},
        {"四技二專統測", "觀光英語", true},
        {"四技二專統測", "國文與英文", false},
        {"四技二專統測", "數學與英語", false},
        {"丙級檢定題庫", "烘焙食品", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isEnglishBook(c.select0, c.select1), c.english) << c.select0 << "/" << c.select1;
    Question q;
    // A question without the field follows its book.
    EXPECT_FALSE(englishModeFor(false, q));
    EXPECT_TRUE(englishModeFor(true, q));
    // "1" switches the mode on for this question alone, even in a book that is not English. "0"
    // does not.
    q.EN = QStringLiteral("1");
    EXPECT_TRUE(englishModeFor(false, q));
    q.EN = QStringLiteral("0");
    EXPECT_FALSE(englishModeFor(false, q));
}

// Before the answer a tap always serves the answering, even in the English mode. Looking a word up
// becomes possible only once the question is answered, and needs some text. A single answer is
// given by the tap itself, a multiple one is only selected.
TEST(QuizAnswering, WhatATapOnAnOptionDoes)
{
    using K = AnswerKind;
    struct Case {
        K kind;
        bool answered, english;
        QString text;
        OptionTap expected;
    } cases[] = {
        {K::Single, false, false, "甲", OptionTap::Answer},
        {K::Single, false, true, "apple", OptionTap::Answer},
        {K::Single, true, false, "甲", OptionTap::Nothing},
        {K::Single, true, true, "apple", OptionTap::LookUp},
        {K::Single, true, true, "", OptionTap::Nothing},
        {K::Multiple, false, false, "甲", OptionTap::Toggle},
        {K::Multiple, true, true, "apple", OptionTap::LookUp},
        {K::Multiple, true, false, "甲", OptionTap::Nothing},
        {K::Written, false, false, "甲", OptionTap::Nothing},
        {K::None, false, true, "apple", OptionTap::Nothing},
    };
    for (const Case &c : cases)
        EXPECT_EQ(optionTap(c.kind, c.answered, c.english, c.text), c.expected)
            << int(c.kind) << " answered " << c.answered << " english " << c.english;
    // Options of a multiple answer carry their label in the text, so the first three characters
    // are dropped: "(A)apple" gives "apple". A text too short to hold a label gives an empty
    // result, not a failure.
    EXPECT_EQ(lookUpText(K::Single, "an apple"), "an apple");
    EXPECT_EQ(lookUpText(K::Multiple, "(A)apple"), "apple");
    EXPECT_EQ(lookUpText(K::Multiple, "ab"), "");
}

// One call adds an option that is absent and removes one that is present. The list is in order
// after any sequence of taps: 3, 1, 4, 2 becomes 1, 2, 3, 4.
TEST(QuizAnswering, SelectionStaysAscending)
{
    std::vector<int> s;
    for (int i : {3, 1, 4, 2})
        toggleSelection(s, i);
    EXPECT_EQ(s, (std::vector<int>{1, 2, 3, 4}));
    toggleSelection(s, 3);
    toggleSelection(s, 1);
    EXPECT_EQ(s, (std::vector<int>{2, 4}));
    EXPECT_DOUBLE_EQ(roomBelowTools(false, 80), 150);
    EXPECT_DOUBLE_EQ(roomBelowTools(true, 80), 300);
}

} // namespace
