// The quiz launch: which questions a quiz asks and in which order, the corrections laid over
// them, and the text rules of what the quiz shows.

#include "lib/launchQuiz.h"
#include "lib/modifiedFile.h"
#include "lib/store.h"
#include "platform/clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace vastelo;

// gtest looks for PrintTo by argument-dependent lookup, and QString lives in the global namespace.
// The overload therefore has to stand here, outside the unnamed namespace below, or a failing
// comparison would not print the text readably.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Joins the ids on one line, so a failed order check prints both orders as [a, b, c], ready to
// compare.
static void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(", ").toStdString() << ']';
}

namespace {

// A question whose texts differ from every other question's, with the fields in `extra`.
Question make(const QString &N, const QJsonObject &extra = {})
{
    // Only N and Q carry the id; the options and the answer are equal in every question. Two
    // questions made with the same Q are therefore look-alikes when explanations are shared, while
    // two made without `extra` never are unless their ids are equal.
    QJsonObject o{{"N", N},   {"Q", "Q of " + N}, {"A", "a"}, {"B", "b"},
                  {"C", "c"}, {"D", "d"},         {"R", "A"}};
    // insert replaces the value of a key that is already there, so `extra` can override the
    // defaults above, as {"R", "#"} does, as well as add fields such as QQ, SE or Link.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return Question::fromJson(o);
}

// Keeps the order of `ids`, which becomes the stored order of the chapter the list is put in.
std::vector<Question> makeAll(const QStringList &ids)
{
    std::vector<Question> list;
    for (const QString &id : ids)
        list.push_back(make(id));
    return list;
}

// Reduces a list to its ids in order, so one comparison checks which questions are there, how many
// there are and how they are arranged.
QStringList idsOf(const std::vector<Question> &list)
{
    QStringList ids;
    for (const Question &q : list)
        ids << q.N;
    return ids;
}

// Returns a pointer into r.quizArray, or nullptr when the question is not asked. The result must
// be held in a variable that outlives the pointer, and a caller has to test for null before using
// it.
const Question *find(const LaunchResult &r, const QString &N)
{
    for (const Question &q : r.quizArray) {
        if (q.N == N)
            return &q;
    }
    return nullptr;
}

// j = i on every draw: the shuffle leaves the order as it is.
int keepOrder(int, int hi)
{
    return hi;
}

// j = 1 on every draw: the shuffle moves the first element to the end.
int firstPick(int lo, int)
{
    return lo;
}

// Gives each test its own empty directory and a store on it, so files written by one test never
// reach another. `dir` must be declared before `store`: members are built in the order of their
// declaration, and the store is built from the directory's path.
struct LaunchTest : ::testing::Test {
    QTemporaryDir dir;
    Store store{dir.path()};

    // 1 keeps a single chapter in its stored order and 0 shuffles it. Tests that want the shuffle
    // write 0 over this value; the whole book, row 0, is shuffled under either.
    void SetUp() override { store.writeKeyFile("setting_random", 1.0); }

    // Writes one of the tables a launch reads, such as pastExam.json or notebook.json. It must run
    // before launch(), and a second call for the same file replaces what the earlier one gave.
    void table(const QString &file, const QJsonObject &content)
    {
        store.saveJsonTable(QJsonValue(content), file);
    }
    // Returns a marker text in place of an empty array when the file cannot be opened, so a
    // missing file and an empty one fail a comparison differently.
    QByteArray bytes(const QString &file) const
    {
        QFile f(dir.path() + '/' + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The default draw leaves the shuffle without effect, so a test that passes no `random` can
    // state the expected order straight from the stored one, even for the whole book.
    LaunchResult launch(LaunchInput in, RandomInt random = keepOrder)
    {
        return launchQuiz(store, in, random);
    }
    // One chapter of `questions`, launched on that chapter.
    LaunchInput oneChapter(std::vector<Question> questions)
    {
        LaunchInput in;
        in.chapters = {{"第一章", std::move(questions)}};
        // Rows count from 1 for chapters, since row 0 stands for the whole book.
        in.select2 = 1;
        return in;
    }
};

} // namespace

// The shuffle walks i from the length down to 2, draws j from 1 to i and swaps places i and j.
// With j = 1 on {1, 2, 3}: i = 3 gives {3, 2, 1}, then i = 2 gives {2, 3, 1}. Both the result and
// the bounds of each draw are checked, as a wrong range could still yield a right order with a
// fixed pick.
TEST(ShuffleTable, DrawsFromOneToIFromTheLengthDownToTwo)
{
    struct Case {
        const char *name;
        std::vector<int> list;
        int (*pick)(int, int);
        std::vector<int> shuffled;
        // The (lo, hi) pairs asked for, in order. Lists of no or one element need no draw, so
        // theirs stay empty.
        std::vector<std::pair<int, int>> draws;
    };
    const Case cases[] = {
        {"empty", {}, firstPick, {}, {}},
        {"one element", {7}, firstPick, {7}, {}},
        {"j = i keeps the order", {1, 2, 3}, keepOrder, {1, 2, 3}, {{1, 3}, {1, 2}}},
        {"j = 1 moves the first last", {1, 2, 3}, firstPick, {2, 3, 1}, {{1, 3}, {1, 2}}},
        {"j = 1 on five",
         {1, 2, 3, 4, 5},
         firstPick,
         {2, 3, 4, 5, 1},
         {{1, 5}, {1, 4}, {1, 3}, {1, 2}}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<int, int>> draws;
        std::vector<int> list = c.list;
        // The lambda records the bounds before passing them on. The returned reference is kept so
        // that the address check below can prove the list was shuffled in place and not copied.
        std::vector<int> &back = shuffleTable(list, [&](int lo, int hi) {
            draws.emplace_back(lo, hi);
            return c.pick(lo, hi);
        });
        EXPECT_EQ(&back, &list) << c.name;
        EXPECT_EQ(list, c.shuffled) << c.name;
        EXPECT_EQ(draws, c.draws) << c.name;
    }
}

TEST(ShuffleTable, ClockRandomGivesEveryOrderOfThree)
{
    platform::Clock clock(platform::Clock::Mode::Virtual);
    // Seeded once, before the loop, so the 200 shuffles use successive draws of one repeatable
    // sequence. Seeding inside the loop would start that sequence again on every pass.
    clock.seed(7);
    QSet<QString> seen;
    for (int k = 0; k < 200; ++k) {
        QStringList list{"a", "b", "c"};
        std::vector<QString> v(list.begin(), list.end());
        shuffleTable(v, clockRandom(clock));
        seen.insert(QStringList(v.begin(), v.end()).join(""));
    }
    // Three elements have 3! = 6 orders. A draw that left out a value of its range would leave
    // some of them unseen.
    EXPECT_EQ(seen.size(), 6);
}

// Pins the text rules one by one. "^" or "&" followed by a digit or a sign becomes a raised or
// lowered character, and any other pair, as in "x^y & z", stays as written. The marker acts on one
// character only, which is why "10^-^3" needs two of them.
TEST(NormalizeQuestionText, Table)
{
    struct Case {
        QString in;
        // When true, spaces and tabs stay exactly as they are, but the raised, lowered and
        // private-use characters are still replaced.
        bool keepSpaces;
        QString out;
    };
    // Without keepSpaces, tabs go everywhere, but at most one space goes at the front and one
    // space or line break at the end: "  a  " becomes " a ", and "a \n" becomes "a ". A text that
    // is only a line break stays as it is.
    const Case cases[] = {
        {"H&2O", false, "H₂O"},
        {"x^2", false, "x²"},
        {"10^-3 m^3", false, "10⁻3 m³"}, // each raised sign needs its own "^"
        {"10^-^3", false, "10⁻³"},
        {"a^＋ b^− c^－ d^.e", false, "a⁺ b⁻ c⁻ d·e"},
        {"&0&1&2&3&4&5&6&7&8&9", false, "₀₁₂₃₄₅₆₇₈₉"},
        {"^0^1^2^3^4^5^6^7^8^9", false, "⁰¹²³⁴⁵⁶⁷⁸⁹"},
        {"SO&4^2^-", false, "SO₄²⁻"},
        {"&+ &＋ &- &− &－", false, "₊ ₊ ₋ ₋ ₋"},
        {"x^y & z", false, "x^y & z"},
        {"^2", true, "²"},
        {QString(QChar(0xE129)) + QChar(0xE12A) + QChar(0xE12B) + QChar(0xE12C) + QChar(0xE12D),
         false, "(一)(二)(三)(四)(五)"},
        {QString(QChar(0xE12B)) + " 甲", true, "(三) 甲"},
        {" a ", false, "a"},
        {"  a  ", false, " a "},
        {"a\n", false, "a"},
        {"a\n\n", false, "a\n"},
        {"a \n", false, "a "},
        {" a\n", false, "a"},
        {"\ta\tb\t", false, "ab"},
        {" \t", false, ""},
        {" ", false, ""},
        {"  ", false, ""},
        {"\n", false, "\n"},
        {"a", false, "a"},
        {" 中", false, "中"},
        {"中 ", false, "中"},
        {"", false, ""},
        {"", true, ""},
        {" \tP  ", true, " \tP  "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(normalizeQuestionText(c.in, c.keepSpaces), c.out)
            << c.in.toStdString() << (c.keepSpaces ? " keeping spaces" : "");
    }
}

// Each result lists the indexes where a block starts. A question without a passage, or with an
// empty one, starts its own block. A passage starts one when the next question shares it; an
// unshared passage joins the block before it, unless it is the first question. So {P, P, X, none}
// gives 0 and 3: X at 2 belongs to the block of P.
TEST(PassageBlockStarts, Table)
{
    const std::optional<QString> none;
    // E is a passage that is present but empty. It has to behave like an absent one, so two of
    // them side by side do not form a group.
    const std::optional<QString> P = QString("P"), X = QString("X"), E = QString("");
    struct Case {
        const char *name;
        std::vector<std::optional<QString>> passages;
        std::vector<std::size_t> starts;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"no passages", {none, none, none}, {0, 1, 2}},
        {"empty passages", {E, E}, {0, 1}},
        {"one group", {P, P, P}, {0}},
        {"group between singles", {none, P, P, none}, {0, 1, 3}},
        {"two groups", {P, P, X, X}, {0, 2}},
        {"unshared passage joins the block before", {P, P, X, none}, {0, 3}},
        {"unshared passage last", {none, X}, {0}},
        {"unshared passage first", {X, none, P, P}, {0, 1, 2}},
        {"empty and absent side by side", {E, none, E, P, P}, {0, 1, 2, 3}},
        {"a passage between empty ones", {E, P, none}, {0, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(passageBlockStarts(c.passages), c.starts) << c.name;
}

// Three kinds of question leave the list: one whose text refers back to the question before it
// (承上題), one with an empty text, and one whose answer is "#", the sign of deletion. The others
// keep their order.
TEST(ChapterQuestions, ChangesOfTheChapterList)
{
    std::vector<Question> bank{
        make("keep"),
        make("after", {{"Q", "承上題，其原因為何?"}}),
        make("noQ", {{"Q", ""}}),
        make("deleted", {{"R", "#"}}),
        make("subjectAndPassage", {{"科目", "化學"}, {"QQ", "passage"}}),
        make("subjectOnly", {{"科目", "化學"}}),
        make("subjectEmptyPassage", {{"科目", "化學"}, {"QQ", ""}}),
    };
    const std::vector<Question> list = chapterQuestions(bank);
    EXPECT_EQ(idsOf(list),
              (QStringList{"keep", "subjectAndPassage", "subjectOnly", "subjectEmptyPassage"}));
    // The subject is put in front of the passage as "科目:", its name and a line break. A second
    // line break and the passage follow only when the passage has text, so an empty QQ gives the
    // same result as none.
    const std::pair<QString, std::optional<QString>> passages[] = {
        {"keep", std::nullopt},
        {"subjectAndPassage", "科目:化學\n\npassage"},
        {"subjectOnly", "科目:化學\n"},
        {"subjectEmptyPassage", "科目:化學\n"},
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].N, passages[i].first);
        EXPECT_EQ(list[i].QQ, passages[i].second) << passages[i].first.toStdString();
    }
}

// The launch of cn_9999_1 in BuiltInAndGivenCorrections depends on this entry: its "#" is what
// removes the question there. A change to the built-in table therefore has to be followed in both
// tests.
TEST(ModifiedFile, HoldsItsOneEntry)
{
    const QJsonObject table = modifiedFile::mainInfo();
    EXPECT_EQ(table.keys(), QStringList{"cn_9999_1"});
    EXPECT_EQ(table.value("cn_9999_1").toObject(), (QJsonObject{{"QQ", "123"}, {"R", "#"}}));
}

TEST_F(LaunchTest, OrderOfChaptersAndWholeBook)
{
    // Chapter 1 holds a, b, c; chapter 2 holds d, e. With j = 1 on every draw, a shuffle of
    // single questions moves the first one to the end.
    struct Case {
        const char *name;
        int settingRandom;
        int select2;
        int (*pick)(int, int);
        QStringList ids;
    };
    // All rows but the last use j = 1, so any shuffle shows as the first id moving to the end. Row
    // 0 gives b c d e a under both settings, which proves that the setting rules single chapters
    // only. The last row shows that the order comes from the draws alone.
    const Case cases[] = {
        {"chapter in stored order", 1, 1, firstPick, {"a", "b", "c"}},
        {"chapter in random order", 0, 1, firstPick, {"b", "c", "a"}},
        {"chapter 2 in random order", 0, 2, firstPick, {"e", "d"}},
        {"whole book under stored order", 1, 0, firstPick, {"b", "c", "d", "e", "a"}},
        {"whole book under random order", 0, 0, firstPick, {"b", "c", "d", "e", "a"}},
        {"draws decide the order", 0, 0, keepOrder, {"a", "b", "c", "d", "e"}},
    };
    for (const Case &c : cases) {
        // Written on every pass, because the store keeps the value of the row before.
        store.writeKeyFile("setting_random", double(c.settingRandom));
        LaunchInput in;
        in.chapters = {{"第一章", makeAll({"a", "b", "c"})}, {"第二章", makeAll({"d", "e"})}};
        in.select2 = c.select2;
        EXPECT_EQ(idsOf(launch(in, c.pick).quizArray), c.ids) << c.name;
    }
}

// Sixteen questions and a quiz size of 5. The seeds are fixed, so every run sees the same ten
// quizzes.
TEST_F(LaunchTest, WholeBookIsShuffledAndNeverLongerThanTheQuizSize)
{
    store.writeKeyFile("setting_quiz_number", 5.0);
    LaunchInput in;
    QStringList first, second;
    for (int k = 1; k <= 8; ++k) {
        first << QString("c1_%1").arg(k);
        second << QString("c2_%1").arg(k);
    }
    in.chapters = {{"第一章", makeAll(first)}, {"第二章", makeAll(second)}};
    in.select2 = 0;
    platform::Clock clock(platform::Clock::Mode::Virtual);
    QSet<QString> orders;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        clock.seed(seed);
        const QStringList ids = idsOf(launch(in, clockRandom(clock)).quizArray);
        EXPECT_EQ(ids.size(), 5) << "seed " << seed;
        // A set of the ids drops repeats, so a size of 5 means that no question is asked twice.
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 5) << "seed " << seed;
        // Rules out a quiz that merely cuts the stored order after five questions without
        // shuffling it first.
        EXPECT_NE(ids, first.mid(0, 5)) << "seed " << seed;
        orders.insert(ids.join(','));
    }
    // The seed has to reach the order: were the draws independent of it, all ten quizzes could
    // come out alike and the set would hold a single entry.
    EXPECT_GT(orders.size(), 1);
}

// The size limits row 0 only. Each case launches the same questions twice, once as the whole book
// and once as chapter 1, which is asked in full whatever the setting says: 20 of 100 for the book,
// but all 100 for the chapter.
TEST_F(LaunchTest, QuizSizeOfTheWholeBook)
{
    struct Case {
        const char *name;
        std::optional<double> setting; // none: never written
        int total;
        int asked;
    };
    const Case cases[] = {
        {"never set means 80", std::nullopt, 100, 80},
        {"0 means 80", 0, 100, 80},
        {"20 of 100", 20, 100, 20},
        {"fewer questions than n", 20, 7, 7},
    };
    for (const Case &c : cases) {
        // Takes away the value of the row before; otherwise a case without a setting would read
        // the old number and not the default of 80.
        QFile::remove(dir.path() + "/setting_quiz_number");
        if (c.setting)
            store.writeKeyFile("setting_quiz_number", *c.setting);
        QStringList ids;
        for (int k = 1; k <= c.total; ++k)
            ids << QString("q%1").arg(k);
        LaunchInput in;
        in.chapters = {{"第一章", makeAll(ids)}};
        in.select2 = 0;
        EXPECT_EQ(launch(in).quizArray.size(), std::size_t(c.asked)) << c.name;
        in.select2 = 1;
        EXPECT_EQ(launch(in).quizArray.size(), std::size_t(c.total)) << c.name << ", chapter";
    }
}

// The cut counts questions and not blocks, so it may split a passage group: with a size of 10, g1
// and g2 fill places 9 and 10, and g3 and g4 are left out.
TEST_F(LaunchTest, PassageGroupStraddlingTheQuizSize)
{
    // Eight single questions, then a group of four that reaches places 9 to 12, then more.
    store.writeKeyFile("setting_quiz_number", 10.0);
    std::vector<Question> list = makeAll({"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"});
    for (const char *id : {"g1", "g2", "g3", "g4"})
        list.push_back(make(id, {{"QQ", "passage"}}));
    for (const char *id : {"t1", "t2"})
        list.push_back(make(id));
    LaunchInput in;
    in.chapters = {{"第一章", list}};
    in.select2 = 0;
    EXPECT_EQ(idsOf(launch(in).quizArray),
              (QStringList{"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "g1", "g2"}));
}

// The shuffle moves blocks, here s1, the group g1 to g3, and s2. With j = 1 the first swap gives
// s2, group, s1 and the second gives group, s2, s1. The order inside the group never changes.
TEST_F(LaunchTest, PassageGroupStaysTogetherWhenShuffled)
{
    store.writeKeyFile("setting_random", 0.0);
    std::vector<Question> list{make("s1"), make("g1", {{"QQ", "P"}}), make("g2", {{"QQ", "P"}}),
                               make("g3", {{"QQ", "P"}}), make("s2")};
    EXPECT_EQ(idsOf(launch(oneChapter(list), firstPick).quizArray),
              (QStringList{"g1", "g2", "g3", "s2", "s1"}));
}

// The filter keeps questions with at most `limit` stars, and a question without an entry counts as
// 0. A limit of 0 is a real filter and differs from no limit at all, which keeps s3 too.
TEST_F(LaunchTest, StarLimit)
{
    // "wrong" lost its stars on its last answer, so like "never" it has no entry.
    table("saveProgress.json", {{"s1", 1}, {"s2", 2}, {"s3", 3}});
    struct Case {
        std::optional<int> limit;
        QStringList ids;
    };
    const Case cases[] = {
        {0, {"never", "wrong"}},
        {1, {"never", "s1", "wrong"}},
        {2, {"never", "s1", "s2", "wrong"}},
        {std::nullopt, {"never", "s1", "s2", "s3", "wrong"}},
    };
    for (const Case &c : cases) {
        LaunchInput in = oneChapter(makeAll({"never", "s1", "s2", "s3", "wrong"}));
        in.starLimit = c.limit;
        EXPECT_EQ(idsOf(launch(in).quizArray), c.ids)
            << "starLimit " << (c.limit ? std::to_string(*c.limit) : "none");
    }
}

// A question is hidden by the marker （此題已隱藏） inside its note. Without a filter and under the star
// filter it is left out. Under the heart and note filters it is still asked, but after the others:
// "hidden" stands first in the chapter and yet comes behind "heart".
TEST_F(LaunchTest, HeartsNotesAndHiddenQuestions)
{
    // "zero" has an entry with the value 0, which must not count as a heart; the test is on the
    // value and not on the key being there.
    table("pastExam.json", {{"hidden", 1}, {"heart", 1}, {"onlyMarker", 1}, {"zero", 0}});
    table(
        "notebook.json",
        {{"hidden", "記得（此題已隱藏）"}, {"note", "a note"}, {"onlyMarker", "（此題已隱藏）"}});
    struct Case {
        const char *name;
        bool hearts, notes;
        std::optional<int> starLimit;
        QStringList ids;
    };
    const Case cases[] = {
        {"no filter", false, false, std::nullopt, {"heart", "note", "zero", "plain"}},
        {"hearts", true, false, std::nullopt, {"heart", "hidden", "onlyMarker"}},
        {"notes", false, true, std::nullopt, {"note", "hidden", "onlyMarker"}},
        {"stars", false, false, 2, {"heart", "note", "zero", "plain"}},
    };
    for (const Case &c : cases) {
        LaunchInput in =
            oneChapter(makeAll({"hidden", "heart", "note", "onlyMarker", "zero", "plain"}));
        in.heartsOnly = c.hearts;
        in.notesOnly = c.notes;
        in.starLimit = c.starLimit;
        EXPECT_EQ(idsOf(launch(in).quizArray), c.ids) << c.name;
    }
}

// A missing file acts as an empty table. For hearts and notes this means that nothing qualifies,
// while for stars every question counts as 0 and passes any limit.
TEST_F(LaunchTest, FiltersOnMissingFiles)
{
    struct Case {
        const char *name;
        bool hearts, notes;
        std::optional<int> starLimit;
        std::size_t asked;
    };
    const Case cases[] = {
        {"hearts", true, false, std::nullopt, 0},
        {"notes", false, true, std::nullopt, 0},
        {"0 stars", false, false, 0, 3},
        {"2 stars", false, false, 2, 3},
    };
    for (const Case &c : cases) {
        LaunchInput in = oneChapter(makeAll({"a", "b", "c"}));
        in.heartsOnly = c.hearts;
        in.notesOnly = c.notes;
        in.starLimit = c.starLimit;
        EXPECT_EQ(launch(in).quizArray.size(), c.asked) << c.name;
    }
}

// A question whose R holds more than one letter goes to the end when no filter is set, and both
// parts keep their order. Under the heart or the star filter nothing is moved.
TEST_F(LaunchTest, QuestionsWithSeveralAnswersComeLastWithoutFilter)
{
    // Every question gets a heart, so the heart row drops none and only its order is tested. The
    // star row needs no file, since questions without an entry have 0 stars.
    table("pastExam.json", {{"q1", 1}, {"q2", 1}, {"q3", 1}, {"q4", 1}, {"q5", 1}});
    // Builds the list anew for each case, because oneChapter takes it by value and moves it into
    // the input.
    auto chapter = [] {
        return std::vector<Question>{make("q1"), make("q2", {{"R", "AB"}}), make("q3"),
                                     make("q4", {{"R", "ACD"}}), make("q5")};
    };
    struct Case {
        const char *name;
        int settingRandom;
        bool hearts;
        std::optional<int> starLimit;
        QStringList ids;
    };
    const Case cases[] = {
        {"stored order", 1, false, std::nullopt, {"q1", "q3", "q5", "q2", "q4"}},
        // The shuffle gives q2 q3 q4 q5 q1; the two keep that order at the end.
        {"shuffled", 0, false, std::nullopt, {"q3", "q5", "q1", "q2", "q4"}},
        {"hearts", 1, true, std::nullopt, {"q1", "q2", "q3", "q4", "q5"}},
        {"stars", 1, false, 2, {"q1", "q2", "q3", "q4", "q5"}},
    };
    for (const Case &c : cases) {
        store.writeKeyFile("setting_random", double(c.settingRandom));
        LaunchInput in = oneChapter(chapter());
        in.heartsOnly = c.hearts;
        in.starLimit = c.starLimit;
        EXPECT_EQ(idsOf(launch(in, firstPick).quizArray), c.ids) << c.name;
    }
}

// The same rule on a stored order of ten: q3 leaves its place, the seven behind it move up by one,
// and it ends last.
TEST_F(LaunchTest, OneQuestionWithTwoAnswersInAChapterOfTen)
{
    std::vector<Question> list =
        makeAll({"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10"});
    list[2].R = "BD";
    EXPECT_EQ(idsOf(launch(oneChapter(list)).quizArray),
              (QStringList{"q1", "q2", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "q3"}));
}

// The set is sorted by SE upward, with a missing key as 0 and the text "3" as the number 3. Equal
// keys keep their stored order, hence none1, none2, se0. The keys 60, 2.5 and -1 take their
// questions out of the quiz, while 0 and 50 are kept.
TEST_F(LaunchTest, SortKey)
{
    std::vector<Question> list{
        make("se5", {{"SE", 5}}),
        make("none1"),
        make("se60", {{"SE", 60}}),
        make("se50", {{"SE", 50}}),
        make("none2"),
        make("se0", {{"SE", 0}}),
        make("se2.5", {{"SE", 2.5}}),
        make("se-1", {{"SE", -1}}),
        make("seText3", {{"SE", "3"}}),
    };
    const LaunchResult r = launch(oneChapter(list));
    EXPECT_EQ(idsOf(r.quizArray),
              (QStringList{"none1", "none2", "se0", "seText3", "se5", "se50"}));
    // ASSERT stops the test here, since the next line would follow a null pointer if none1 were
    // missing.
    ASSERT_NE(find(r, "none1"), nullptr);
    EXPECT_EQ(find(r, "none1")->SE, 0.0) << "a missing sort key becomes 0";
}

// Question text and options lose their outer space and their tabs. The passage is normalised with
// its spaces kept, so only "x^2" changes in it. Option F, which was never given, stays absent and
// does not become an empty text.
TEST_F(LaunchTest, TextsAreNormalisedPassagesKeepTheirSpaces)
{
    const LaunchResult r = launch(oneChapter({make("q", {{"Q", "H&2O 的分子量?\n"},
                                                         {"QQ", " \t甲  x^2\t"},
                                                         {"A", " x "},
                                                         {"B", "x^2"},
                                                         {"C", "\tc"},
                                                         {"D", " "},
                                                         {"E", " e "}})}));
    ASSERT_EQ(r.quizArray.size(), 1u);
    const Question &q = r.quizArray.front();
    EXPECT_EQ(q.Q, "H₂O 的分子量?");
    EXPECT_EQ(q.QQ, " \t甲  x²\t");
    EXPECT_EQ(q.A, "x");
    EXPECT_EQ(q.B, "x²");
    EXPECT_EQ(q.C, "c");
    EXPECT_EQ(q.D, "");
    EXPECT_EQ(q.E, "e");
    EXPECT_EQ(q.F, std::nullopt);
}

// Server corrections are laid on last, after sorting and normalising. "sorted" stays at the end by
// its old key 5 although the server sets 0, and "y^2 " keeps both its marker and its space. An "#"
// still removes the question at this stage, and an entry that is not an object is ignored.
TEST_F(LaunchTest, ServerCorrections)
{
    table("downloadedQuestions.json", {{"gone", QJsonObject{{"R", "#"}}},
                                       {"text", QJsonObject{{"Q", "y^2 "}, {"A", " new "}}},
                                       {"sorted", QJsonObject{{"SE", 0}}},
                                       {"notAnEntry", 5}});
    auto book = [] {
        return std::vector<LaunchChapter>{
            {"第一章", {make("sorted", {{"SE", 5}}), make("gone"), make("text")}},
            {"第二章", {make("other"), make("notAnEntry")}}};
    };
    struct Case {
        const char *name;
        int select2;
        QStringList ids;
    };
    const Case cases[] = {
        {"chapter", 1, {"text", "sorted"}},
        {"whole book", 0, {"text", "other", "notAnEntry", "sorted"}},
    };
    for (const Case &c : cases) {
        LaunchInput in;
        in.chapters = book();
        in.select2 = c.select2;
        const LaunchResult r = launch(in);
        EXPECT_EQ(idsOf(r.quizArray), c.ids) << c.name;
        const Question *text = find(r, "text");
        // Needed before `text` is used below. The pointer leads into `r`, which lives until the
        // end of this pass.
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_EQ(text->Q, "y^2 ") << c.name << ": corrected texts are not normalised";
        EXPECT_EQ(text->A, " new ") << c.name;
        // The result hands back the whole table, entries without effect included, so that the
        // caller can give it to the next launch. The ids are in alphabetical order because
        // QJsonObject sorts its keys.
        EXPECT_EQ(r.downloadedQuestions.keys(),
                  (QStringList{"gone", "notAnEntry", "sorted", "text"}))
            << c.name;
    }
}

// A table given in the input takes the place of the file. The file would delete b and the given
// table deletes a, so the remaining id tells which of the two was used.
TEST_F(LaunchTest, ServerCorrectionsAreLoadedOncePerRun)
{
    table("downloadedQuestions.json", {{"b", QJsonObject{{"R", "#"}}}});
    LaunchInput in = oneChapter(makeAll({"a", "b"}));
    in.downloadedQuestions = QJsonObject{{"a", QJsonObject{{"R", "#"}}}};
    const LaunchResult kept = launch(in);
    EXPECT_EQ(idsOf(kept.quizArray), QStringList{"b"}) << "the table held by the run";
    EXPECT_EQ(kept.downloadedQuestions, *in.downloadedQuestions);

    // With neither a file nor a given table, the launch goes on with an empty table and removes
    // nothing.
    QFile::remove(dir.path() + "/downloadedQuestions.json");
    in.downloadedQuestions.reset();
    const LaunchResult missing = launch(in);
    EXPECT_EQ(idsOf(missing.quizArray), (QStringList{"a", "b"})) << "no file";
    EXPECT_TRUE(missing.downloadedQuestions.isEmpty()) << "no file";
}

TEST_F(LaunchTest, BuiltInAndGivenCorrections)
{
    // `corrections` is left at its default here, and cn_9999_1 is removed all the same, so the
    // built-in table applies unless the caller sets another.
    LaunchInput builtIn = oneChapter(makeAll({"cn_9999_1", "a"}));
    EXPECT_EQ(idsOf(launch(builtIn).quizArray), QStringList{"a"});

    LaunchInput given = oneChapter(makeAll({"a", "b"}));
    // These corrections come first, before normalising and before the sort key is judged, unlike
    // those of the server. " new^2 " therefore turns into "new²", and the key 60 given to b takes
    // it out.
    given.corrections = {{"a", QJsonObject{{"Q", " new^2 "}, {"R", "B"}}},
                         {"b", QJsonObject{{"SE", 60}}}};
    const LaunchResult r = launch(given);
    ASSERT_EQ(idsOf(r.quizArray), QStringList{"a"}) << "SE 60 drops out";
    EXPECT_EQ(r.quizArray.front().Q, "new²") << "corrected before normalising";
    EXPECT_EQ(r.quizArray.front().R, "B");

    // Ids of several lengths, and ids of the same length as a corrected one.
    LaunchInput lengths = oneChapter(makeAll({"a", "bb", "ccc", "dd", "eeee"}));
    // "zz" is the id of no question but has the length of "bb" and "dd", so a match by length
    // alone would show up in "dd". The entry for "eeee" is a text and not an object and must leave
    // that question as it was.
    lengths.corrections = {{"bb", QJsonObject{{"A", "x"}}},
                           {"ccc", QJsonObject{{"A", "y"}}},
                           {"zz", QJsonObject{{"A", "z"}}},
                           {"eeee", "not an entry"}};
    QStringList options;
    for (const Question &q : launch(lengths).quizArray)
        options << q.N + "=" + q.A;
    EXPECT_EQ(options, (QStringList{"a=" + make("a").A, "bb=x", "ccc=y", "dd=" + make("dd").A,
                                    "eeee=" + make("eeee").A}));
}

// Pins when two questions count as the same. Their text, options A to C and the answer must agree;
// option D is not compared, as "d1" and "other" still match. In the question text, spaces,
// full-width spaces and line breaks do not count, while in an option only ordinary spaces are
// ignored.
TEST_F(LaunchTest, SharedExplanations)
{
    // The target is asked in chapter 1; its look-alikes stand in chapters 2 and 3.
    const QJsonObject target{
        {"Q", " What  is\nit　?"}, {"A", "a a"}, {"B", "b"}, {"C", "c"}, {"D", "d1"}, {"R", "A"}};
    const QJsonObject alike{{"Q", "Whatisit?"}, {"A", "aa"}, {"B", " b"},        {"C", "c "},
                            {"D", "other"},     {"R", "A"},  {"Link", "because"}};
    // Takes the object by value, so each case changes its own copy and the shared `target` and
    // `alike` stay as they are for the next one.
    auto with = [](QJsonObject o, const QJsonObject &changes) {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    struct Case {
        const char *name;
        QJsonObject targetChanges;
        std::vector<std::pair<QString, QJsonObject>> others; // id, changes of `alike`
        // `from` is the id of the question that gave the explanation. It stays empty when none was
        // given.
        std::optional<QString> link, from;
    };
    const Case cases[] = {
        {"same texts but spaces", {}, {{"s", {}}}, "because", "s"},
        {"other answer", {}, {{"s", {{"R", "B"}}}}, std::nullopt, std::nullopt},
        {"other option C", {}, {{"s", {{"C", "cc"}}}}, std::nullopt, std::nullopt},
        {"full-width space in an option",
         {},
         {{"s", {{"A", "a　a"}}}},
         std::nullopt,
         std::nullopt},
        {"line break in an option", {}, {{"s", {{"A", "a\na"}}}}, std::nullopt, std::nullopt},
        {"same id", {}, {{"t", {}}}, std::nullopt, std::nullopt},
        {"no explanation to give", {}, {{"s", {{"Link", ""}}}}, std::nullopt, std::nullopt},
        {"last in book order wins",
         {},
         {{"s1", {{"Link", "first"}}}, {"s2", {{"Link", "second"}}}},
         "second",
         "s2"},
        {"own explanation replaced", {{"Link", "own"}}, {{"s", {}}}, "because", "s"},
        {"target without text", {{"Q", ""}}, {{"s", {{"Q", ""}}}}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        LaunchInput in;
        in.chapters = {{"第一章", {make("t", with(target, c.targetChanges))}}};
        // Each look-alike gets a chapter of its own behind the first, so the order of `others` is
        // the book order that decides between s1 and s2.
        for (const auto &[id, changes] : c.others)
            in.chapters.push_back({"其他", {make(id, with(alike, changes))}});
        // Only chapter 1 is asked, yet the look-alikes are searched in the whole book.
        in.select2 = 1;
        const LaunchResult r = launch(in);
        ASSERT_EQ(r.quizArray.size(), 1u) << c.name;
        const Question &q = r.quizArray.front();
        // A case that gives the target its own Link and expects none from elsewhere is held to
        // that own Link; every other case is held to `link`.
        EXPECT_EQ(q.Link, c.targetChanges.contains("Link") && !c.link
                              ? std::optional<QString>(c.targetChanges["Link"].toString())
                              : c.link)
            << c.name;
        EXPECT_EQ(q.From, c.from) << c.name;
    }
}

// The set is worked through in order, and an explanation just given counts at once. When t1 is
// handled, only s has one. When t2 is handled, s and t1 both have one, and t1 is the later in the
// book, so From names t1 although the text began in s.
TEST_F(LaunchTest, ExplanationsGivenInTheSetCountForLaterQuestions)
{
    // t1 and t2 are asked; s gives its explanation to t1, and t2 then finds t1 last in book
    // order among its look-alikes.
    const QJsonObject same{{"Q", "same"}};
    LaunchInput in;
    in.chapters = {{"第一章", {make("s", {{"Q", "same"}, {"Link", "why"}})}},
                   {"第二章", {make("t1", same), make("t2", same)}}};
    in.select2 = 2;
    const LaunchResult r = launch(in);
    ASSERT_EQ(idsOf(r.quizArray), (QStringList{"t1", "t2"}));
    EXPECT_EQ(r.quizArray[0].From, "s");
    EXPECT_EQ(r.quizArray[1].From, "t1");
    EXPECT_EQ(r.quizArray[1].Link, "why");
}

// Entered explanations and corrections have to be in place before look-alikes are compared.
// Otherwise a look-alike would pass on its old Link, or be matched by texts that the corrections
// have changed.
TEST_F(LaunchTest, EnteredAndCorrectedExplanationsComeBeforeMatching)
{
    const QJsonObject same{{"Q", "same"}};
    struct Case {
        const char *name;
        QJsonObject details;     // addDetailText.json
        QJsonObject corrections; // the built-in table
        // Compared through value_or(""), so an empty text here stands both for an absent Link and
        // for one that is empty.
        QString targetLink;
        std::optional<QString> from;
        // Their fields before corrections.
        QJsonObject target{{"Q", "same"}}, lookAlike{{"Q", "same"}};
    };
    const QJsonObject explained{{"Q", "same"}, {"Link", "why"}};
    // In the last four rows the correction decides the match: a question changed from "other" or
    // "mine" to "same" starts to share, one changed to "other" stops, and a look-alike whose Link
    // is emptied has nothing left to give.
    const Case cases[] = {
        {"entered for the target",
         {{"t", QJsonObject{{"Link", "entered"}}}},
         {},
         "entered",
         std::nullopt},
        {"entered for the look-alike",
         {{"s", QJsonObject{{"Link", "entered"}}}},
         {},
         "entered",
         "s"},
        {"corrected look-alike",
         {},
         {{"s", QJsonObject{{"Link", "corrected"}}}},
         "corrected",
         "s"},
        {"entry without Link", {{"t", QJsonObject{{"RR", "x"}}}}, {}, "", std::nullopt},
        // Corrections that give no explanation still change which questions look alike.
        {"look-alike corrected to match",
         {},
         {{"s", QJsonObject{{"Q", "same"}}}},
         "why",
         "s",
         same,
         {{"Q", "other"}, {"Link", "why"}}},
        {"look-alike corrected apart",
         {},
         {{"s", QJsonObject{{"Q", "other"}}}},
         "",
         std::nullopt,
         same,
         explained},
        {"target corrected to match",
         {},
         {{"t", QJsonObject{{"Q", "same"}}}},
         "why",
         "s",
         {{"Q", "mine"}},
         explained},
        {"look-alike's explanation corrected away",
         {},
         {{"s", QJsonObject{{"Link", ""}}}},
         "",
         std::nullopt,
         same,
         explained},
    };
    for (const Case &c : cases) {
        // Written for every case, even with an empty table, so the explanations entered for the
        // case before are gone.
        table("addDetailText.json", c.details);
        LaunchInput in;
        in.chapters = {{"第一章", {make("t", c.target)}}, {"第二章", {make("s", c.lookAlike)}}};
        in.corrections = c.corrections;
        in.select2 = 1;
        const LaunchResult r = launch(in);
        ASSERT_EQ(r.quizArray.size(), 1u) << c.name;
        EXPECT_EQ(r.quizArray.front().Link.value_or(""), c.targetLink) << c.name;
        EXPECT_EQ(r.quizArray.front().From, c.from) << c.name;
    }
}

TEST_F(LaunchTest, EnteredExplanationsFileIsCreatedWhenMissing)
{
    // Checks the starting point first: if the fixture had made the file already, the test would
    // prove nothing about the launch.
    ASSERT_FALSE(QFile::exists(dir.path() + "/addDetailText.json"));
    launch(oneChapter(makeAll({"a"})));
    EXPECT_EQ(bytes("addDetailText.json"), QByteArray("{}"));
}

// From and Link must both be part of the JSON form, or a quiz read back from it would lose the
// shared explanation or the id it came from.
TEST_F(LaunchTest, SharedExplanationSurvivesTheResumeFile)
{
    Question q = make("t");
    q.From = "s";
    q.Link = "why";
    const Question back = Question::fromJson(q.toJson());
    EXPECT_EQ(back.From, "s");
    EXPECT_EQ(back.Link, "why");
}

// Questions without text in option A, option D or the answer are dropped for the custom category
// only. The same list launched without the flag is asked in full.
TEST_F(LaunchTest, IncompleteQuestionsOfTheCustomCategory)
{
    std::vector<Question> list{make("full"), make("noD", {{"D", ""}}), make("noR", {{"R", ""}}),
                               make("noA", {{"A", ""}})};
    LaunchInput bank = oneChapter(list);
    EXPECT_EQ(idsOf(launch(bank).quizArray), (QStringList{"full", "noD", "noR", "noA"}));
    LaunchInput custom = oneChapter(list);
    custom.customCategory = true;
    EXPECT_EQ(idsOf(launch(custom).quizArray), QStringList{"full"});
}

// The row number indexes both star lists directly, with the whole book at 0, so they hold one
// entry more than there are chapters. Row 3 lies past the end of all the lists and must give an
// empty title and zeros.
TEST_F(LaunchTest, TitleAndStarFiguresOfTheRow)
{
    struct Case {
        int select2;
        QString title;
        double stars, all;
    };
    const Case cases[] = {
        {0, "隨機試題", 10, 30},
        {1, "第一章", 4, 15},
        {2, "第二章", 6, 15},
        {3, "", 0, 0}, // a row the list does not hold
    };
    for (const Case &c : cases) {
        LaunchInput in;
        in.chapters = {{"第一章", makeAll({"a"})}, {"第二章", makeAll({"b"})}};
        in.gameoverStarCount = {10, 4, 6};
        in.gameoverStarCountAll = {30, 15, 15};
        in.select2 = c.select2;
        const LaunchResult r = launch(in);
        EXPECT_EQ(r.select2, c.title) << "row " << c.select2;
        EXPECT_EQ(r.gameoverStarCount, c.stars) << "row " << c.select2;
        EXPECT_EQ(r.gameoverStarCountAll, c.all) << "row " << c.select2;
        EXPECT_FALSE(r.continueQuizMode) << "row " << c.select2;
    }
}

// An empty set has to be reported through startsQuiz(), whatever emptied it: a filter without a
// match, a server deletion, which comes only after the set has been chosen, or a book without
// chapters.
TEST_F(LaunchTest, NothingToAsk)
{
    struct Case {
        const char *name;
        LaunchInput in;
    };
    LaunchInput hearts = oneChapter(makeAll({"a", "b"}));
    hearts.heartsOnly = true;
    LaunchInput deleted = oneChapter(makeAll({"a"}));
    deleted.downloadedQuestions = QJsonObject{{"a", QJsonObject{{"R", "#"}}}};
    LaunchInput noChapters;
    const Case cases[] = {
        {"no hearts", hearts}, {"deleted by the server", deleted}, {"no chapters", noChapters}};
    for (const Case &c : cases) {
        const LaunchResult r = launch(c.in);
        EXPECT_FALSE(r.startsQuiz()) << c.name;
        EXPECT_TRUE(r.quizArray.empty()) << c.name;
    }
    // The counter-check: without it, a startsQuiz() that never returned true would pass the cases
    // above.
    EXPECT_TRUE(launch(oneChapter(makeAll({"a"}))).startsQuiz());
    EXPECT_EQ(kNothingToAskTitle, "提示");
    EXPECT_EQ(kNothingToAskMessage, "沒有題目可以測驗");
    EXPECT_EQ(kNothingToAskButton, "YES");
}

// The chapter list hands its lists by reference: the launch asks what it would ask of copies
// and changes nothing in them, whatever it corrects, shares or normalises in the set.
TEST_F(LaunchTest, ChaptersGivenByReferenceLaunchAsCopiesAndStayAsTheyWere)
{
    // The two lists hold something for each step that changes a question: a text to normalise, a
    // question to correct and explain, a look-alike pair across the chapters, and a sort key.
    const std::vector<Question> first = {make("a", {{"Q", " x^2 "}}), make("b"),
                                         make("c", {{"Q", "same"}})};
    const std::vector<Question> second = {make("d", {{"Q", "same"}, {"Link", "why"}}),
                                          make("e", {{"SE", 3}})};
    table("addDetailText.json", {{"b", QJsonObject{{"Link", "entered"}}}});
    table("notebook.json", {{"e", "隱藏本題"}});
    for (int row : {0, 1, 2}) {
        LaunchInput copies;
        copies.chapters = {{"第一章", first}, {"第二章", second}};
        copies.select2 = row;
        copies.corrections = {{"b", QJsonObject{{"A", "corrected"}}}};
        LaunchInput byReference = copies;
        // The third member points at the caller's list and the second stays empty. `first` and
        // `second` must outlive the launch.
        byReference.chapters = {{"第一章", {}, &first}, {"第二章", {}, &second}};

        const LaunchResult a = launch(copies, firstPick);
        const LaunchResult b = launch(byReference, firstPick);
        // Stops the test if the ids differ, since the loop below uses one index for both sets. The
        // check for an empty set after it keeps that loop from passing without having compared
        // anything.
        ASSERT_EQ(idsOf(a.quizArray), idsOf(b.quizArray)) << "row " << row;
        ASSERT_FALSE(b.quizArray.empty()) << "row " << row;
        // Row 2 asks only d and e, so c is not found there and the check applies to rows 0 and 1.
        if (const Question *c = find(b, "c"))
            EXPECT_EQ(c->From, "d") << "row " << row << ": the look-alike's explanation";
        for (std::size_t i = 0; i < a.quizArray.size(); ++i)
            EXPECT_EQ(a.quizArray[i].toJson(), b.quizArray[i].toJson()) << "row " << row;
        EXPECT_EQ(b.select2, a.select2) << "row " << row;
    }
    // After three launches the lists must be as they were made: the text still with its marker and
    // spaces, b without the correction or the entered explanation, and c without what d gave it.
    EXPECT_EQ(first[0].Q, " x^2 ");
    EXPECT_EQ(first[1].A, "a");
    EXPECT_FALSE(first[1].Link.has_value());
    EXPECT_FALSE(first[2].Link.has_value());
    EXPECT_FALSE(first[2].From.has_value());
    EXPECT_EQ(second[1].SE, 3.0);
}
