// The quiz run: option orders, the resume files, answer checking and booking, on a store in a
// temporary documents directory.

#include "lib/quizRun.h"
#include "lib/store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <random>

using namespace vastelo;

// Lets failures print texts and marks readably.
static std::ostream &operator<<(std::ostream &os, const QString &s)
{
    // The quotes make empty texts and blanks at the ends visible.
    return os << '"' << s.toStdString() << '"';
}

namespace vastelo {
// Stands in the namespace of OptionMark so that googletest finds it by argument-dependent lookup.
static void PrintTo(const OptionMark &m, std::ostream *os)
{
    *os << (m.mark == Mark::Right   ? "right"
            : m.mark == Mark::Wrong ? "wrong"
                                    : "none")
        << (m.chosen ? ", chosen" : "");
}
} // namespace vastelo

namespace {

// The tests compare most structures as JSON text, so that one string states the whole expectation
// and a failure shows both sides in full.
std::string text(const QJsonValue &v)
{
    return encodeJson(v).toStdString();
}

// Gives "null" for no answer, a number for one option and a list for several.
std::string text(const Reply &r)
{
    return text(replyToJson(r));
}

std::string text(const std::vector<int> &order)
{
    QJsonArray a;
    for (int i : order)
        a.append(i);
    return text(a);
}

// One entry per question in the order of the run, with null where no answer was given.
std::string repliesText(const QuizRun &run)
{
    QJsonArray a;
    for (const Reply &r : run.repliedOptions)
        a.append(replyToJson(r));
    return text(a);
}

// One row per question. A question without options has the empty row "[]" and is not left out, so
// rows and questions keep the same index.
std::string ordersText(const QuizRun &run)
{
    QJsonArray a;
    for (const auto &order : run.optionOrder) {
        QJsonArray row;
        for (int i : order)
            row.append(i);
        a.append(row);
    }
    return text(a);
}

// Reduces a set to its N values, such as "t_1,t_2", which is enough to tell which questions it
// holds and in what order.
std::string idsText(const std::vector<Question> &questions)
{
    std::string out;
    for (const Question &q : questions)
        out += (out.empty() ? "" : ",") + q.N.toStdString();
    return out;
}

QJsonValue parse(const char *json)
{
    // QJsonDocument accepts only an array or object at the top, so the text is wrapped in brackets
    // and the first element taken out again. This lets cases such as "null" or "7" be written
    // plainly.
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray("[") + json + "]");
    // Text that does not parse is reported here, but the helper still returns, so later
    // expectations of the same test may fail along with it.
    EXPECT_TRUE(d.isArray()) << json;
    return d.array().at(0);
}

/// A record from JSON text, e.g. R"({"N":"x","R":"A"})".
Question record(const char *json)
{
    return Question::fromJson(parse(json).toObject());
}

// A question with four options. Despite the name, an r of several letters makes a multiple answer,
// and d allows another text for the last option.
Question single(const char *n, const char *r, const char *d = "丁")
{
    Question q = record(R"({"Q":"題","A":"甲","B":"乙","C":"丙"})");
    q.N = QString::fromUtf8(n);
    q.R = QString::fromUtf8(r);
    q.D = QString::fromUtf8(d);
    return q;
}

/// Reverses the list and remembers what it was given, so that a test sees which indices took
/// part in the shuffle.
struct ReverseShuffle {
    std::vector<std::vector<int>> given;
    // The returned function holds a pointer to this object, so the object must outlive each use of
    // it.
    ShuffleFn fn()
    {
        return [this](std::vector<int> &v) {
            // Stored before the reversal, so the list shows what was handed over and not the
            // result.
            given.push_back(v);
            std::reverse(v.begin(), v.end());
        };
    }
};

/// The four questions of most tests: two single answers (the second ending in "以上皆是"), a
/// multiple answer and a written answer.
std::vector<Question> fourQuestions()
{
    // With the reversing shuffle these four give the orders [4,3,2,1], [3,2,1,4], [4,3,2,1] and
    // [], which many tests below expect.
    return {single("t_1", "B"), single("t_2", "A", "以上皆是"), single("t_3", "AC"),
            record(R"({"Q":"寫出五大母醬","RR":"白醬","N":"t_4"})")};
}

struct QuizRunTest : ::testing::Test {
    // Declared before the store, which takes its path. Members are built in this order and
    // destroyed in reverse, so the directory is removed after the store has gone.
    QTemporaryDir dir;
    Store store{dir.path()};
    // This and the next six members stand for the app's state around the quiz. Tests change them
    // before a start and read them after it.
    std::vector<Question> quizArray = fourQuestions();
    QString select0 = QStringLiteral("丙級檢定題庫");
    QString select1 = QStringLiteral("烘焙食品");
    QString select2 = QStringLiteral("1.烘焙概論");
    bool continueQuizMode = false;
    int gameoverStarCount = 4;
    int gameoverStarCountAll = 12;
    QuizRun run;
    ReverseShuffle shuffle;
    std::vector<std::pair<QString, int>> addCalls;
    int starsTakenOnWrong = 2; ///< what the fake star store reports for a wrong answer

    // Starting a run through this writes back into the fixture: after a resume quizArray, select2
    // and the two gameover counts hold what the files said.
    QuizHandOver h()
    {
        return QuizHandOver{.quizArray = quizArray,
                            .select0 = select0,
                            .select1 = select1,
                            .select2 = select2,
                            .continueQuizMode = continueQuizMode,
                            .gameoverStarCount = gameoverStarCount,
                            .gameoverStarCountAll = gameoverStarCountAll};
    }
    // A fake star store that notes each call. A wrong answer is asked for as -1 but reported as
    // -2, so a test can tell whether the run adds up the change that was reported or the one it
    // asked for.
    AddStarFn add()
    {
        return [this](const QString &n, int change) {
            addCalls.emplace_back(n, change);
            return change > 0 ? 1 : -starsTakenOnWrong;
        };
    }
    // All starts through this helper use the time 1000 and the reversing shuffle, which makes the
    // expected orders and times fixed values.
    RunStart start(std::optional<int> desktopNowNum = {})
    {
        return startRun(run, h(), store, 1000, shuffle.fn(), desktopNowNum);
    }
    AnswerOutcome answer(int position, Reply r)
    {
        // checkAnswer works on the question at nowNum, so the position has to be set first. It
        // stays there afterwards.
        run.nowNum = position;
        return checkAnswer(run, h(), store, add(), r);
    }
    std::string file(const char *name)
    {
        // A missing file gives a marker that is no JSON text, so it cannot be mixed up with a file
        // that holds null or an empty list.
        const auto v = store.loadJsonTable(QString::fromLatin1(name));
        return v ? text(*v) : "<missing>";
    }
    void putFile(const char *name, const char *json)
    {
        store.saveJsonTable(parse(json), QString::fromLatin1(name));
    }
    // The counters do not go below zero, so -1 can only mean that no number was read.
    double key(const char *name) { return store.readKeyNumber(name).value_or(-1); }
    /// Stores a set as "continueQuizArray.json", as an earlier run left it.
    void storeSet(const std::vector<Question> &set)
    {
        // Writes the records in the form that the run saves them, one object for each question.
        QJsonArray a;
        for (const Question &q : set)
            a.append(q.toJson());
        store.saveJsonTable(QJsonValue(a), "continueQuizArray.json");
    }
};

// One letter in R makes a single answer and several a multiple one. A written answer needs a
// non-empty RR and no right letter, for R wins when both are there.
TEST(AnswerKindAndOptions, ByAnswerLettersAndOptionFields)
{
    // An option counts when its field is present, even with an empty text, which is what questions
    // with picture options rely on. An F without an E does not count: the row with A to D and F
    // has four options.
    const struct {
        const char *json;
        AnswerKind kind;
        int options;
    } cases[] = {
        {R"({"A":"甲","B":"乙","C":"丙","D":"丁","R":"C"})", AnswerKind::Single, 4},
        {R"({"A":"甲","B":"乙","C":"丙","D":"丁","R":"BD"})", AnswerKind::Multiple, 4},
        {R"({"A":"甲","B":"乙","C":"丙","D":"丁","E":"戊","R":"E"})", AnswerKind::Single, 5},
        {R"({"A":"1","B":"2","C":"3","D":"4","E":"5","F":"6","R":"ADE"})", AnswerKind::Multiple,
         6},
        {R"({"A":"甲","B":"乙","C":"丙","D":"丁","F":"己","R":"A"})", AnswerKind::Single, 4},
        {R"({"A":"甲","B":"乙","C":"","D":"","R":"A"})", AnswerKind::Single, 4},
        {R"({"Q":"寫","RR":"答"})", AnswerKind::Written, 0},
        {R"({"Q":"寫","RR":"答","R":"A",)"
         R"("A":"甲","B":"乙","C":"丙","D":"丁"})",
         AnswerKind::Single, 4},
        {R"({"Q":"寫","RR":""})", AnswerKind::None, 0},
        {R"({"Q":"只有題目"})", AnswerKind::None, 0},
        // Options that are pictures only: empty texts, a right letter, no written answer.
        {R"({"Q":"看圖","A":"","B":"","C":"","D":"","R":"C"})", AnswerKind::Single, 4},
    };
    for (const auto &c : cases) {
        const Question q = record(c.json);
        EXPECT_EQ(answerKind(q), c.kind) << c.json;
        EXPECT_EQ(optionCount(q), c.options) << c.json;
    }
}

// Options are numbered from 1, which leaves 0 free to mean that a character is no option letter.
// Lower case is not accepted.
TEST(OptionLetters, OneToSixAreAToF)
{
    const struct {
        char16_t letter;
        int index;
    } cases[] = {{u'A', 1}, {u'B', 2}, {u'F', 6}, {u'G', 0}, {u'a', 0}, {u'#', 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(optionIndex(QChar(c.letter)), c.index) << char(c.letter);
        // The way back is checked only for real options, because several characters share the
        // index 0.
        if (c.index) {
            EXPECT_EQ(optionLetter(c.index), QChar(c.letter)) << c.index;
        }
    }
    EXPECT_TRUE(optionLetter(0).isNull());
    EXPECT_TRUE(optionLetter(7).isNull());
}

// Only the last option that exists can be held back, whichever letter it has. The shuffle then
// receives the other options alone, and the held one is put behind them.
TEST(BuildOptionOrder, LastOptionWithSummaryWordStaysLast)
{
    // With four options and "以上皆是" in D the shuffle sees [1,2,3] and the order is [3,2,1,4]. With
    // an E behind it, D is not last any more and all five are shuffled. The same words in A hold
    // nothing back.
    const struct {
        const char *json;
        bool shuffle;
        const char *order;    ///< with a shuffle that reverses
        const char *shuffled; ///< what the shuffle was given; "" when it was not called
    } cases[] = {
        {R"({"A":"甲","B":"乙","C":"丙","D":"丁"})", true, "[4,3,2,1]", "[1,2,3,4]"},
        {R"({"A":"甲","B":"乙","C":"丙","D":"以上皆是"})", true, "[3,2,1,4]", "[1,2,3]"},
        {R"({"A":"甲","B":"乙","C":"丙","D":"以上皆非"})", true, "[3,2,1,4]", "[1,2,3]"},
        {R"({"A":"甲","B":"乙","C":"丙","D":"選項AB皆對"})", true, "[3,2,1,4]", "[1,2,3]"},
        {R"({"A":"以上皆是","B":"乙","C":"丙","D":"丁"})", true, "[4,3,2,1]", "[1,2,3,4]"},
        {R"({"A":"甲","B":"乙","C":"丙","D":"丁","E":"以上皆是"})", true, "[4,3,2,1,5]",
         "[1,2,3,4]"},
        {R"({"A":"甲","B":"乙","C":"丙","D":"以上皆是","E":"戊"})", true, "[5,4,3,2,1]",
         "[1,2,3,4,5]"},
        {R"({"A":"甲","B":"乙","C":"丙","D":"以上皆是"})", false, "[1,2,3,4]", ""},
        {R"({"A":"甲","B":"乙","C":"丙","D":"丁"})", false, "[1,2,3,4]", ""},
        {R"({"Q":"寫","RR":"答"})", true, "[]", ""},
    };
    for (const auto &c : cases) {
        ReverseShuffle shuffle;
        const std::vector<int> order = buildOptionOrder(record(c.json), c.shuffle, shuffle.fn());
        EXPECT_EQ(text(order), c.order) << c.json << " shuffle " << c.shuffle;
        // Tells a shuffle that was never called apart from one that was given a list.
        const std::string given = shuffle.given.empty() ? "" : text(shuffle.given.front());
        EXPECT_EQ(given, c.shuffled) << c.json;
        // A second call would mix an order that is already made, so one call per question is the
        // most allowed.
        EXPECT_LE(shuffle.given.size(), 1u) << c.json;
    }
}

TEST(BuildOptionOrder, UnderARandomShuffleTheSummaryOptionIsAlwaysLast)
{
    // A Fisher-Yates shuffle as the launch draws it, seeded per round so that it repeats.
    std::mt19937 rng;
    // Walks from the end down to the second place and swaps each place with one drawn from those
    // up to and including itself. The places count from 1, hence the two subtractions.
    const ShuffleFn fisherYates = [&rng](std::vector<int> &v) {
        for (std::size_t i = v.size(); i >= 2; --i) {
            const std::size_t j = std::uniform_int_distribution<std::size_t>(1, i)(rng);
            std::swap(v[i - 1], v[j - 1]);
        }
    };
    const Question q = record(R"({"A":"甲","B":"乙","C":"丙","D":"丁","E":"以上皆是"})");
    // Six entries, so that the option numbers 1 to 5 can be used as the index directly.
    std::vector<int> firstPlaces(6, 0);
    for (unsigned seed = 1; seed <= 200; ++seed) {
        rng.seed(seed);
        std::vector<int> order = buildOptionOrder(q, true, fisherYates);
        ASSERT_EQ(order.size(), 5u) << "seed " << seed;
        EXPECT_EQ(order.back(), 5) << "seed " << seed;
        // Has to be read before the sort below, which would put option 1 first in each round.
        ++firstPlaces[order.front()];
        // Sorted, the order must be 1 to 5 again: nothing was lost, doubled or invented.
        std::sort(order.begin(), order.end());
        EXPECT_EQ(text(order), "[1,2,3,4,5]") << "seed " << seed;
    }
    // Each of the four free options has to come first at least once in the 200 rounds. An order
    // that was never shuffled would pass the checks above but not this one.
    for (int i = 1; i <= 4; ++i)
        EXPECT_GT(firstPlaces[i], 0) << "option " << i << " never came first";
}

// The length of R decides the form of the answer. One letter gives a number and more give a list,
// in the order in which R has them: "DB" gives [4,2].
TEST(RightAnswerOf, LettersOfRAsIndicesInTheirOrder)
{
    // Characters that are no option letters are dropped without changing the form, so "A?" is a
    // list with one entry. When no letter is left, as with "G", there is no right answer and the
    // result is null.
    const struct {
        const char *r;
        const char *reply;
    } cases[] = {
        {"A", "1"},         {"F", "6"},   {"BD", "[2,4]"}, {"DB", "[4,2]"},
        {"ACE", "[1,3,5]"}, {"", "null"}, {"G", "null"},   {"A?", "[1]"},
    };
    for (const auto &c : cases) {
        Question q = single("x", c.r);
        EXPECT_EQ(text(rightAnswerOf(q)), c.reply) << "R " << c.r;
    }
}

// Accepts what a saved answer may look like: null, a whole number from 1 to 6, or a list of such
// numbers. An empty list is valid and differs from null, and one bad entry makes the whole list
// invalid.
TEST(ReplyJson, NullNumberOrListOfOptionIndices)
{
    const struct {
        const char *json;
        bool valid;
    } cases[] = {
        {"null", true},   {"1", true},     {"6", true},    {"[1,3]", true},  {"[]", true},
        {"0", false},     {"7", false},    {"1.5", false}, {"\"1\"", false}, {"[1,\"C\"]", false},
        {"[1,9]", false}, {"true", false}, {"{}", false},
    };
    for (const auto &c : cases) {
        const std::optional<Reply> r = replyFromJson(parse(c.json));
        EXPECT_EQ(r.has_value(), c.valid) << c.json;
        // What is accepted must be written back as the same text, or saving and resuming would
        // change the answers.
        if (r) {
            EXPECT_EQ(text(*r), c.json) << c.json;
        }
    }
}

// The orders are shuffled only when both settings are "0"; a setting_random_answer of "1" turns
// the shuffle off. A setting_showAnswer of "1" fills in the right answers from the start, except
// for the written question, which has no option to fill in.
TEST_F(QuizRunTest, OptionOrdersAndAnswersFollowTheSettings)
{
    const struct {
        const char *showAnswer;
        const char *randomAnswer;
        const char *orders;
        const char *replies;
    } cases[] = {
        {"0", "0", "[[4,3,2,1],[3,2,1,4],[4,3,2,1],[]]", "[null,null,null,null]"},
        {"0", "1", "[[1,2,3,4],[1,2,3,4],[1,2,3,4],[]]", "[null,null,null,null]"},
        {"1", "0", "[[1,2,3,4],[1,2,3,4],[1,2,3,4],[]]", "[2,1,[1,3],null]"},
        {"1", "1", "[[1,2,3,4],[1,2,3,4],[1,2,3,4],[]]", "[2,1,[1,3],null]"},
        {"2", "0", "[[1,2,3,4],[1,2,3,4],[1,2,3,4],[]]", "[null,null,null,null]"},
    };
    for (const auto &c : cases) {
        store.writeKeyFile("setting_showAnswer", QString::fromLatin1(c.showAnswer));
        store.writeKeyFile("setting_random_answer", QString::fromLatin1(c.randomAnswer));
        // The same run object is started again for each case, so a start must also replace the
        // orders and answers of the case before.
        EXPECT_EQ(start(), RunStart::New);
        const std::string settings =
            std::string("showAnswer ") + c.showAnswer + " random_answer " + c.randomAnswer;
        EXPECT_EQ(ordersText(run), c.orders) << settings;
        EXPECT_EQ(repliesText(run), c.replies) << settings;
        // The file must hold the same orders as the run, because a resume takes them from there.
        EXPECT_EQ(file("continueQuizSequence.json"), c.orders) << settings;
    }
}

TEST_F(QuizRunTest, NewRunStartsFromZeroAndSavesSetAndOrders)
{
    // Leftovers from an earlier run in the same object, so that the zeros below show a reset and
    // not just the starting values.
    run.rightNum = 5;
    run.wrongQuizArray = {single("old", "A")};
    EXPECT_EQ(start(), RunStart::New);
    EXPECT_EQ(run.nowNum, 1);
    EXPECT_EQ(run.rightNum, 0);
    EXPECT_EQ(run.wrongNum, 0);
    EXPECT_EQ(run.addStar, 0);
    EXPECT_TRUE(run.wrongQuizArray.empty());
    EXPECT_FALSE(run.isRight);
    // The time that start() passes in.
    EXPECT_EQ(run.quizStartTime, 1000);
    EXPECT_EQ(run.size(), 4);
    EXPECT_EQ(run.explanationShown, std::vector<bool>(4, false));

    const auto stored = store.loadJsonTable("continueQuizArray.json");
    ASSERT_TRUE(stored && stored->isArray());
    ASSERT_EQ(stored->toArray().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stored->toArray().at(i).toObject(), quizArray[i].toJson())
            << "position " << i + 1;
    // The run before it leaves nothing behind: the other resume files are the new run's.
    EXPECT_EQ(file("repliedOptions.json"), "[null,null,null,null]");
    EXPECT_EQ(file("wrongQuizArray.json"), "[]");
    const auto record = store.loadJsonTable("continueQuiz.json");
    ASSERT_TRUE(record && record->isObject());
    EXPECT_EQ(record->toObject().value("nowNum"), 1);
    EXPECT_EQ(record->toObject().value("rightNum"), 0);
}

TEST_F(QuizRunTest, NewRunReplacesTheResumeFilesOfTheRunBefore)
{
    // The old run has two answers, a position of 2 and one wrong question. None of this may show
    // up beside the new set.
    store.saveJsonTable(QJsonArray{2, 3}, "repliedOptions.json");
    store.saveJsonTable(QJsonObject{{"nowNum", 2}, {"rightNum", 1}, {"wrongNum", 1}},
                        "continueQuiz.json");
    store.saveJsonTable(QJsonArray{single("old", "A").toJson()}, "wrongQuizArray.json");
    store.readKeyFile("setting_showAnswer"); // keys that a first read creates, not the run's
    store.readKeyFile("setting_random_answer");
    // Stopped once the journal holds the action, as a kill would (the new run's five files
    // checked, its record written and synced): a restart completes the whole new run, never
    // the set alone.
    store.setFault(storeDisk::Steps::Fault::Halt, 7);
    // The start still reports a new run: the halt stops the work on the disk, not the run in
    // memory.
    EXPECT_EQ(start(), RunStart::New);
    // A second store on the same directory plays the part of the restarted app and finishes the
    // journal when it opens.
    Store restarted(store.documentsDir());
    EXPECT_EQ(restarted.recovery(), Store::Recovery::Replayed);
    // Four nulls for four questions instead of the old [2,3], so the answers belong to the new
    // set.
    EXPECT_EQ(restarted.loadJsonTable("repliedOptions.json"),
              QJsonValue(QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()}));
    EXPECT_EQ(restarted.loadJsonTable("wrongQuizArray.json"), QJsonValue(QJsonArray{}));
    const auto set = restarted.loadJsonTable("continueQuizArray.json");
    ASSERT_TRUE(set && set->isArray());
    EXPECT_EQ(set->toArray().size(), 4);
}

// The position in the file is the one the run stands at and not the last one answered, which is
// why nowNum is set back to 2 before saving.
TEST_F(QuizRunTest, SavePointWritesTheThreeFilesInTheirFormat)
{
    start();
    answer(1, 2);                      // right
    answer(2, 3);                      // wrong
    answer(3, std::vector<int>{3, 1}); // right, recorded in ascending order
    run.nowNum = 2;
    savePoint(run, h(), store);
    // The third answer was given as 3, 1 and is saved as [1,3]. The fourth question has no answer
    // and keeps its place as null.
    EXPECT_EQ(file("repliedOptions.json"), "[2,3,[1,3],null]");
    // The stars come to 1 - 2 + 1 = 0. QJsonObject keeps its keys sorted, so the fields appear by
    // name and the text can be compared as a whole.
    EXPECT_EQ(file("continueQuiz.json"),
              R"({"addStar":0,"gameoverStarCount":4,"gameoverStarCountAll":12,"nowNum":2,)"
              R"("rightNum":2,"select0":"丙級檢定題庫","select1":"烘焙食品",)"
              R"("select2":"1.烘焙概論","wrongNum":1})");
    const auto wrong = store.loadJsonTable("wrongQuizArray.json");
    ASSERT_TRUE(wrong && wrong->isArray());
    ASSERT_EQ(wrong->toArray().size(), 1);
    // The list of wrong questions holds whole records, not just their N values.
    EXPECT_EQ(wrong->toArray().at(0).toObject(), quizArray[1].toJson());
}

/// A resume record of a run that stands at its first question with nothing counted.
const char *const kFirstPositionRecord =
    R"({"nowNum":1,"rightNum":0,"wrongNum":0,"addStar":0,"select0":"a","select1":"b",)"
    R"("select2":"c","gameoverStarCount":0,"gameoverStarCountAll":12})";

TEST_F(QuizRunTest, ResumeRoundTripBringsBackTheWholeRun)
{
    start();
    answer(1, 2);                      // right: +1 star
    answer(2, 4);                      // wrong: -2 stars
    answer(3, std::vector<int>{1, 3}); // right: +1 star
    run.nowNum = 3;
    savePoint(run, h(), store);
    // Kept as text before the run is thrown away, to be compared with the orders after the resume.
    const std::string orders = ordersText(run);

    // The app starts again: another set in memory, other figures, a fresh run.
    const std::vector<Question> original = quizArray;
    // A different set with a single question, so the resume has to replace it and cannot pass by
    // finding the right one already there.
    quizArray = {single("other_1", "A")};
    select2 = QStringLiteral("隨機試題");
    gameoverStarCount = 0;
    gameoverStarCountAll = 3;
    continueQuizMode = true;
    run = QuizRun{};
    // With this setting a newly built order would be [1,2,3,4]. Equal orders below therefore show
    // that they came from the file.
    store.writeKeyFile("setting_random_answer", QStringLiteral("1"));
    EXPECT_EQ(startRun(run, h(), store, 2000, shuffle.fn()), RunStart::Resumed);

    EXPECT_EQ(idsText(quizArray), idsText(original));
    for (std::size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(quizArray[i].toJson(), original[i].toJson()) << "position " << i + 1;
    EXPECT_EQ(ordersText(run), orders);
    EXPECT_EQ(repliesText(run), "[2,4,[1,3],null]");
    EXPECT_EQ(run.nowNum, 3);
    EXPECT_EQ(run.rightNum, 2);
    EXPECT_EQ(run.wrongNum, 1);
    EXPECT_EQ(run.addStar, 0);
    // The resume hands the saved chapter and star figures back to the app, replacing what was in
    // memory.
    EXPECT_EQ(select2, QStringLiteral("1.烘焙概論"));
    EXPECT_EQ(gameoverStarCount, 4);
    EXPECT_EQ(gameoverStarCountAll, 12);
    EXPECT_EQ(idsText(run.wrongQuizArray), "t_2");
    EXPECT_EQ(run.quizStartTime, 2000); // the time of the resume, not of the first start

    // Showing the question again repeats its marks and counts nothing.
    const auto shown = checkAnswer(run, h(), store, add());
    EXPECT_TRUE(shown.marks.answered);
    EXPECT_TRUE(shown.marks.right);
    EXPECT_FALSE(shown.booked);
    EXPECT_EQ(run.rightNum, 2);
    EXPECT_EQ(addCalls.size(), 3u);
}

// Neither a set nor orders are on file. The questions in memory stand in for the set, and the
// orders are drawn as for a new run, while position, counts and answers still come from the files.
TEST_F(QuizRunTest, ResumeWithoutStoredSetKeepsTheSetInMemoryAndSavesIt)
{
    putFile("repliedOptions.json", "[null,3]");
    putFile("continueQuiz.json",
            R"({"nowNum":2,"rightNum":0,"wrongNum":1,"addStar":-1,"select0":"丙級檢定題庫",)"
            R"("select1":"烘焙食品","select2":"第二章","gameoverStarCount":7,)"
            R"("gameoverStarCountAll":12})");
    putFile("wrongQuizArray.json", "[]");
    continueQuizMode = true;
    EXPECT_EQ(start(), RunStart::Resumed);
    EXPECT_EQ(idsText(quizArray), "t_1,t_2,t_3,t_4");
    EXPECT_EQ(ordersText(run), "[[4,3,2,1],[3,2,1,4],[4,3,2,1],[]]");
    // The file has two answers for four questions; the others are filled up with null.
    EXPECT_EQ(repliesText(run), "[null,3,null,null]");
    EXPECT_EQ(run.nowNum, 2);
    EXPECT_EQ(run.wrongNum, 1);
    EXPECT_EQ(run.addStar, -1);
    EXPECT_EQ(select2, QStringLiteral("第二章"));
    const auto stored = store.loadJsonTable("continueQuizArray.json");
    ASSERT_TRUE(stored && stored->isArray());
    EXPECT_EQ(stored->toArray().size(), 4);
    // Both missing files are written at once, so that the next resume finds the same questions in
    // the same order.
    EXPECT_EQ(file("continueQuizSequence.json"), "[[4,3,2,1],[3,2,1,4],[4,3,2,1],[]]");
}

TEST_F(QuizRunTest, ResumeFromTheChapterListTakesTheSetFromItsFile)
{
    // The chapter list empties quizArray before "繼 續 測 驗" enters the question screen.
    storeSet(fourQuestions());
    // These orders differ from what the reversing shuffle would make, so finding them in the run
    // shows where they came from.
    putFile("continueQuizSequence.json", "[[2,1,3,4],[1,2,3,4],[4,3,2,1],[]]");
    putFile("repliedOptions.json", "[2,null]");
    putFile("continueQuiz.json", kFirstPositionRecord);
    putFile("wrongQuizArray.json", "[]");
    quizArray.clear();
    continueQuizMode = true;
    EXPECT_EQ(start(), RunStart::Resumed);
    EXPECT_EQ(idsText(quizArray), "t_1,t_2,t_3,t_4");
    EXPECT_EQ(ordersText(run), "[[2,1,3,4],[1,2,3,4],[4,3,2,1],[]]");
    EXPECT_EQ(repliesText(run), "[2,null,null,null]");

    // Without a usable set on file there is nothing to run, and nothing is overwritten.
    putFile("continueQuizArray.json", "[]");
    quizArray.clear();
    // Reset, so that the empty run below is the result of this start and not a leftover.
    run = QuizRun{};
    // An unusable set normally leads to a new run on the questions in memory. Here there are none,
    // so the run stays empty and the saved files are left as they were.
    EXPECT_EQ(start(), RunStart::ResumeDropped);
    EXPECT_TRUE(quizArray.empty());
    EXPECT_EQ(run.size(), 0);
    EXPECT_EQ(file("continueQuizSequence.json"), "[[2,1,3,4],[1,2,3,4],[4,3,2,1],[]]");
    EXPECT_EQ(file("repliedOptions.json"), "[2,null]");
}

// A list of orders that is too short, or has null in it, is completed instead of refused. The gaps
// get the plain order [1,2,3,4] and not a shuffled one, although a new run would shuffle under the
// same settings.
TEST_F(QuizRunTest, ResumeFillsTheOrdersThatTheSequenceLacks)
{
    const struct {
        const char *sequence;
        const char *orders;
    } cases[] = {
        {"[]", "[[1,2,3,4],[1,2,3,4],[1,2,3,4],[]]"},
        {"[[2,1,3,4]]", "[[2,1,3,4],[1,2,3,4],[1,2,3,4],[]]"},
        {"[[2,1,3,4],null,[4,3,2,1],[]]", "[[2,1,3,4],[1,2,3,4],[4,3,2,1],[]]"},
    };
    for (const auto &c : cases) {
        storeSet(fourQuestions());
        putFile("continueQuizSequence.json", c.sequence);
        putFile("repliedOptions.json", "[]");
        putFile("continueQuiz.json", kFirstPositionRecord);
        putFile("wrongQuizArray.json", "[]");
        // The set in memory is another one with a single question, so four orders can only belong
        // to the set on file.
        quizArray = {single("memory", "A")};
        continueQuizMode = true;
        const char *label = c.sequence;
        EXPECT_EQ(start(), RunStart::Resumed) << label;
        EXPECT_EQ(ordersText(run), c.orders) << label;
        // No answers given yet: an unanswered run at position 1.
        EXPECT_EQ(repliesText(run), "[null,null,null,null]") << label;
        EXPECT_EQ(run.nowNum, 1) << label;
        EXPECT_EQ(run.rightNum + run.wrongNum + run.addStar, 0) << label;
        EXPECT_TRUE(run.wrongQuizArray.empty()) << label;
    }
}

// Each case takes a run that could be resumed and spoils one of its files. The start must then use
// nothing from any file and open a new run on the set in memory.
TEST_F(QuizRunTest, UnusableResumeFilesStartANewRun)
{
    const char *record =
        R"({"nowNum":2,"rightNum":1,"wrongNum":0,"addStar":1,"select0":"a","select1":"b",)"
        R"("select2":"c","gameoverStarCount":1,"gameoverStarCountAll":12})";
    // The orders fail for too many rows, a doubled or unknown option, a short row, or options on
    // the written question. The answers fail when they do not fit their question, such as a list
    // for the single answer of question 1 or a number for the multiple answer of question 3. The
    // record fails for a position outside 1 to 4, a fraction, a missing count or a select2 that is
    // no text.
    const struct {
        const char *file;
        const char *json;
    } cases[] = {
        {"continueQuizSequence.json", "[[1,2,3,4],[1,2,3,4],[1,2,3,4],[],[1,2,3,4]]"},
        {"continueQuizSequence.json", "[[1,2,3,3],[1,2,3,4],[1,2,3,4],[]]"},
        {"continueQuizSequence.json", "[[1,2,3,9],[1,2,3,4],[1,2,3,4],[]]"},
        {"continueQuizSequence.json", "[[1,2,3],[1,2,3,4],[1,2,3,4],[]]"},
        {"continueQuizSequence.json", "[[1,2,3,4],[1,2,3,4],[1,2,3,4],[1]]"},
        {"continueQuizSequence.json", "[\"1234\"]"},
        {"continueQuizSequence.json", "{\"1\":[1,2,3,4]}"},
        {"repliedOptions.json", "[null,null,null,null,1]"},
        {"repliedOptions.json", "[7]"},
        {"repliedOptions.json", "[\"B\"]"},
        {"repliedOptions.json", "[[2]]"},
        {"repliedOptions.json", "[null,null,1]"},
        {"repliedOptions.json", "[null,null,null,3]"},
        {"repliedOptions.json", "{\"1\":2}"},
        {"continueQuiz.json", "[]"},
        {"continueQuiz.json", R"({"nowNum":0,"rightNum":0,"wrongNum":0,"addStar":0,)"
                              R"("select2":"c","gameoverStarCount":0,"gameoverStarCountAll":0})"},
        {"continueQuiz.json", R"({"nowNum":5,"rightNum":0,"wrongNum":0,"addStar":0,)"
                              R"("select2":"c","gameoverStarCount":0,"gameoverStarCountAll":0})"},
        {"continueQuiz.json", R"({"nowNum":1.5,"rightNum":0,"wrongNum":0,"addStar":0,)"
                              R"("select2":"c","gameoverStarCount":0,"gameoverStarCountAll":0})"},
        {"continueQuiz.json", R"({"nowNum":1,"wrongNum":0,"addStar":0,)"
                              R"("select2":"c","gameoverStarCount":0,"gameoverStarCountAll":0})"},
        {"continueQuiz.json", R"({"nowNum":1,"rightNum":0,"wrongNum":0,"addStar":0,)"
                              R"("select2":7,"gameoverStarCount":0,"gameoverStarCountAll":0})"},
        {"continueQuizArray.json", "[]"},
        {"continueQuizArray.json", "{\"N\":\"t_1\"}"},
        {"continueQuizArray.json", "[\"t_1\"]"},
        {"wrongQuizArray.json", "{}"},
        {"wrongQuizArray.json", "[1]"},
    };
    for (const auto &c : cases) {
        storeSet(fourQuestions());
        // An incomplete list of orders is no fault in itself, so the spoiled file is the only
        // reason for the refusal.
        putFile("continueQuizSequence.json", "[[2,1,3,4]]");
        putFile("repliedOptions.json", "[2]");
        putFile("continueQuiz.json", record);
        putFile("wrongQuizArray.json", "[]");
        // Written last, so that it replaces the usable version of the same file.
        putFile(c.file, c.json);

        // Other questions, and fewer of them, so that anything taken from the files would show in
        // the texts below.
        quizArray = {single("m_1", "A"), single("m_2", "B")};
        select2 = QStringLiteral("記憶體");
        gameoverStarCount = 4;
        continueQuizMode = true;
        const std::string label = std::string(c.file) + " " + c.json;
        EXPECT_EQ(start(), RunStart::ResumeDropped) << label;
        EXPECT_EQ(idsText(quizArray), "m_1,m_2") << label;
        // Two rows for the two questions in memory, shuffled as in a new run, and not the saved
        // [2,1,3,4].
        EXPECT_EQ(ordersText(run), "[[4,3,2,1],[4,3,2,1]]") << label;
        EXPECT_EQ(repliesText(run), "[null,null]") << label;
        EXPECT_EQ(run.nowNum, 1) << label;
        EXPECT_EQ(run.rightNum + run.wrongNum + run.addStar, 0) << label;
        EXPECT_TRUE(run.wrongQuizArray.empty()) << label;
        // The names and star figures are checked as well, because a resume that fails late might
        // already have handed them over.
        EXPECT_EQ(select2, QStringLiteral("記憶體")) << label;
        EXPECT_EQ(gameoverStarCount, 4) << label;
        // The new run's set and orders replace the unusable ones.
        const auto stored = store.loadJsonTable("continueQuizArray.json");
        ASSERT_TRUE(stored && stored->isArray()) << label;
        EXPECT_EQ(stored->toArray().size(), 2) << label;
        EXPECT_EQ(file("continueQuizSequence.json"), "[[4,3,2,1],[4,3,2,1]]") << label;
        // The answers can be given and saved as in any new run.
        EXPECT_TRUE(answer(1, 1).booked) << label;
        EXPECT_EQ(file("repliedOptions.json"), "[1,null]") << label;
        // The next case has to start from an empty run again.
        run = QuizRun{};
    }
}

TEST_F(QuizRunTest, AResumeIsAllOrNothing)
{
    // A run left at position 2 with question 1 answered right: every file of it, as the
    // question screen saves them.
    const char *record =
        R"({"nowNum":2,"rightNum":1,"wrongNum":0,"addStar":1,"select0":"a","select1":"b",)"
        R"("select2":"c","gameoverStarCount":1,"gameoverStarCountAll":12})";
    // Called again for each case, since a case removes or spoils one of the files.
    auto saveWholeRun = [&] {
        storeSet(fourQuestions());
        putFile("continueQuizSequence.json", "[[2,1,3,4],[1,2,3,4],[1,2,3,4],[]]");
        putFile("repliedOptions.json", "[1,null,null,null]");
        putFile("continueQuiz.json", record);
        putFile("wrongQuizArray.json", "[]");
    };
    const QString dir = store.documentsDir();
    // Writes past the store and cuts the JSON off in the middle, as a broken file would look. The
    // store itself could only write complete JSON.
    auto corrupt = [&dir](const char *name) {
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[1,nul");
    };
    const struct {
        const char *file;
        bool unreadable; ///< false: missing
    } cases[] = {
        {"continueQuizArray.json", false},    {"continueQuizArray.json", true},
        {"continueQuizSequence.json", false}, {"continueQuizSequence.json", true},
        {"repliedOptions.json", false},       {"repliedOptions.json", true},
        {"continueQuiz.json", true},          {"wrongQuizArray.json", false},
        {"wrongQuizArray.json", true},
    };
    // The untouched files must be resumable first; otherwise the refusals below would prove
    // nothing.
    saveWholeRun();
    EXPECT_TRUE(canResume(store)) << "every file of the run";
    for (const auto &c : cases) {
        saveWholeRun();
        if (c.unreadable)
            corrupt(c.file);
        else
            store.saveJsonTable(std::nullopt, QString::fromLatin1(c.file));
        const std::string label =
            std::string(c.file) + (c.unreadable ? " unreadable" : " missing");
        EXPECT_FALSE(canResume(store)) << label;
        // Entered from the chapter list anyway (no set in memory): nothing to run, nothing
        // booked from the record, nothing overwritten.
        quizArray.clear();
        continueQuizMode = true;
        run = QuizRun{};
        EXPECT_EQ(start(), RunStart::ResumeDropped) << label;
        EXPECT_EQ(run.size(), 0) << label;
        EXPECT_EQ(run.rightNum + run.addStar, 0) << label;
        // The record is compared unless it is the file that was spoiled. Parsing and writing the
        // expected text brings both sides into the same form.
        if (std::string(c.file) != "continueQuiz.json")
            EXPECT_EQ(file("continueQuiz.json"), text(parse(record))) << label;
    }
    // With the set in memory standing in for a missing set file, the other four still have
    // to be there.
    saveWholeRun();
    store.saveJsonTable(std::nullopt, "continueQuizArray.json");
    store.saveJsonTable(std::nullopt, "repliedOptions.json");
    // The same four questions as on file, so the set is no reason to refuse; the missing answers
    // are.
    quizArray = fourQuestions();
    continueQuizMode = true;
    EXPECT_EQ(start(), RunStart::ResumeDropped);
    EXPECT_EQ(repliesText(run), "[null,null,null,null]");
    EXPECT_EQ(run.rightNum, 0) << "the counts are not taken without the answers";
}

// The number from the desktop counts only for a new run and only from 1 to the size of the set. 0,
// -2 and 5 of 4 all open the first question, and a resumed run keeps its saved position, 2 in the
// last case.
TEST_F(QuizRunTest, DesktopPositionOpensTheSetThereOrAtTheStart)
{
    const char *record =
        R"({"nowNum":2,"rightNum":0,"wrongNum":0,"addStar":0,"select0":"a","select1":"b",)"
        R"("select2":"c","gameoverStarCount":0,"gameoverStarCountAll":12})";
    const struct {
        std::optional<int> desktopNowNum;
        bool resumeWithRecord;
        int nowNum;
    } cases[] = {
        {std::nullopt, false, 1}, {3, false, 3}, {4, false, 4}, {5, false, 1}, {0, false, 1},
        {-2, false, 1},           {3, true, 2},
    };
    for (const auto &c : cases) {
        // Removed in each round so that a record from the round before cannot lead to a resume.
        store.saveJsonTable(std::nullopt, "continueQuiz.json");
        if (c.resumeWithRecord) {
            // The set and the orders for this resume are those that the start of the round before
            // has saved, so this case cannot come first.
            putFile("continueQuiz.json", record);
            putFile("repliedOptions.json", "[]");
            putFile("wrongQuizArray.json", "[]");
        }
        continueQuizMode = c.resumeWithRecord;
        start(c.desktopNowNum);
        EXPECT_EQ(run.nowNum, c.nowNum)
            << "desktop " << c.desktopNowNum.value_or(-99) << " resume " << c.resumeWithRecord;
    }
}

// closeRun also switches the resume flag off through the variable passed to it. Without the four
// files nothing is left to resume, while the set itself stays on file.
TEST_F(QuizRunTest, ClosingClearsAllResumeFilesButTheSet)
{
    start();
    answer(1, 2);
    continueQuizMode = true;
    closeRun(continueQuizMode, store);
    EXPECT_FALSE(continueQuizMode);
    for (const char *name : {"continueQuiz.json", "wrongQuizArray.json", "repliedOptions.json",
                             "continueQuizSequence.json"})
        EXPECT_EQ(file(name), "<missing>") << name;
    const auto stored = store.loadJsonTable("continueQuizArray.json");
    ASSERT_TRUE(stored && stored->isArray());
    EXPECT_EQ(stored->toArray().size(), 4);
}

// An answer is right only when it matches exactly; one missing or one extra option makes it wrong.
// Right options that were not chosen are still marked, so that the screen can show the solution.
TEST(MarkAnswer, SingleAndMultipleAnswers)
{
    // Marks per option row A.. : "-" none, "R" right, "W" wrong; lower case when not chosen.
    auto marksText = [](const AnswerMarks &m) {
        std::string s;
        for (const OptionMark &o : m.options) {
            char c = o.mark == Mark::Right ? 'R' : o.mark == Mark::Wrong ? 'W' : '-';
            // The dash has no lower case, so a row without a mark looks the same whether it was
            // chosen or not.
            s += o.chosen ? c : char(std::tolower(c));
        }
        return s;
    };
    // The form of the answer has to fit the question: a number for a multiple answer, or a list
    // for a single one, counts as not answered and gives no marks. An empty list does count, as a
    // wrong answer. With R "ACD" and only C chosen the marks are "r-Rr".
    const struct {
        const char *r;
        Reply reply;
        bool answered;
        bool right;
        const char *marks;
    } cases[] = {
        {"B", 2, true, true, "-R--"},
        {"B", 4, true, false, "-r-W"},
        {"B", Reply(), false, false, "----"},
        {"AC", std::vector<int>{1, 3}, true, true, "R-R-"},
        {"AC", std::vector<int>{1}, true, false, "R-r-"},
        {"ACD", std::vector<int>{3}, true, false, "r-Rr"},
        {"AC", std::vector<int>{1, 2, 3}, true, false, "RWR-"},
        {"AC", std::vector<int>{2, 4}, true, false, "rWrW"},
        {"AC", std::vector<int>{}, true, false, "r-r-"},
        {"AA", std::vector<int>{1}, true, false, "W---"},
        {"AC", Reply(), false, false, "----"},
        {"AC", 1, false, false, "----"},
        {"B", std::vector<int>{2}, false, false, "----"},
    };
    for (const auto &c : cases) {
        const AnswerMarks m = markAnswer(single("x", c.r), c.reply);
        const std::string label = std::string("R ") + c.r + " reply " + text(c.reply);
        EXPECT_EQ(m.answered, c.answered) << label;
        EXPECT_EQ(m.right, c.right) << label;
        EXPECT_EQ(marksText(m), c.marks) << label;
    }
    // A written question has no option rows, so even a recorded 1 gives neither marks nor an
    // answered state here.
    const AnswerMarks written = markAnswer(record(R"({"Q":"寫","RR":"答","N":"w"})"), 1);
    EXPECT_FALSE(written.answered);
    EXPECT_TRUE(written.options.empty());
}

// Follows one first answer through all it touches: the counts of the run, the stars, the list of
// wrong questions, the two lifetime counters and the hearts.
TEST_F(QuizRunTest, BookingCountsStarsWrongListAndHeart)
{
    // A heart needs autoSaveWrong and an option that was chosen wrongly. With R "AC" the answer
    // [1] is wrong and enters the wrong list but sets no heart, because A is right as far as it
    // goes. [1,2] contains the wrong B and sets one.
    const struct {
        const char *label;
        int position;
        Reply reply;
        const char *autoSaveWrong;
        bool right;
        int addStar;
        const char *wrongList;
        const char *hearts;
    } cases[] = {
        {"single right", 1, 2, "0", true, 1, "", "<missing>"},
        {"single wrong", 1, 3, "0", false, -2, "t_1", "<missing>"},
        {"single wrong, autoSaveWrong", 1, 3, "1", false, -2, "t_1", R"({"t_1":1})"},
        {"single right, autoSaveWrong", 1, 2, "1", true, 1, "", "<missing>"},
        {"multiple right", 3, std::vector<int>{1, 3}, "1", true, 1, "", "<missing>"},
        {"multiple partly right, autoSaveWrong", 3, std::vector<int>{1}, "1", false, -2, "t_3",
         "<missing>"},
        {"multiple with a wrong option, autoSaveWrong", 3, std::vector<int>{1, 2}, "1", false, -2,
         "t_3", R"({"t_3":1})"},
        {"multiple with a wrong option", 3, std::vector<int>{1, 2}, "0", false, -2, "t_3",
         "<missing>"},
    };
    for (const auto &c : cases) {
        // Each case has a directory of its own, since counters and hearts would otherwise add up
        // over the cases.
        QTemporaryDir fresh;
        Store s{fresh.path()};
        s.writeKeyFile("autoSaveWrong", QString::fromLatin1(c.autoSaveWrong));
        QuizRun r;
        startRun(r, h(), s, 0, shuffle.fn());
        addCalls.clear();
        r.nowNum = c.position;
        const AnswerOutcome out = checkAnswer(r, h(), s, add(), c.reply);
        const QString n = quizArray[c.position - 1].N;

        EXPECT_TRUE(out.booked) << c.label;
        EXPECT_EQ(out.marks.right, c.right) << c.label;
        EXPECT_EQ(r.isRight, c.right) << c.label;
        EXPECT_EQ(r.rightNum, c.right ? 1 : 0) << c.label;
        EXPECT_EQ(r.wrongNum, c.right ? 0 : 1) << c.label;
        // The run adds what the star store reported, -2 for a wrong answer, not the -1 that it
        // asked for.
        EXPECT_EQ(r.addStar, c.addStar) << c.label;
        ASSERT_EQ(addCalls.size(), 1u) << c.label;
        EXPECT_EQ(addCalls[0], std::make_pair(n, c.right ? 1 : -1)) << c.label;
        EXPECT_EQ(idsText(r.wrongQuizArray), c.wrongList) << c.label;
        EXPECT_EQ(s.readKeyNumber("sumAllNum"), 1) << c.label;
        EXPECT_EQ(s.readKeyNumber("sumRightNum"), c.right ? 1 : 0) << c.label;
        const auto hearts = s.loadJsonTable("pastExam.json");
        EXPECT_EQ(hearts ? text(*hearts) : "<missing>", c.hearts) << c.label;
        // The outcome says that a heart was set only when the file has really gained one.
        EXPECT_EQ(out.heartSet, std::string(c.hearts) != "<missing>") << c.label;
        // The save point followed the booking.
        const auto replies = s.loadJsonTable("repliedOptions.json");
        ASSERT_TRUE(replies && replies->isArray()) << c.label;
        EXPECT_EQ(text(replies->toArray().at(c.position - 1)),
                  text(r.repliedOptions[c.position - 1]))
            << c.label;
    }
}

// The hearts are read, extended and written back, so the entry for a_1 from before must still be
// there.
TEST_F(QuizRunTest, AHeartIsAddedToTheOtherHearts)
{
    putFile("pastExam.json", R"({"a_1":1})");
    store.writeKeyFile("autoSaveWrong", QStringLiteral("1"));
    start();
    EXPECT_TRUE(answer(2, 4).heartSet);
    EXPECT_EQ(file("pastExam.json"), R"({"a_1":1,"t_2":1})");
}

// The two sums continue from the stored 40 and 30 to 43 and 32, while the counts of the run begin
// at zero and see only its own three answers, two right and one wrong.
TEST_F(QuizRunTest, CountersGrowOverAnswersAndRuns)
{
    store.writeKeyFile("sumAllNum", QStringLiteral("40"));
    store.writeKeyFile("sumRightNum", QStringLiteral("30"));
    start();
    answer(1, 2);
    answer(2, 2);
    answer(3, std::vector<int>{1, 3});
    EXPECT_EQ(key("sumAllNum"), 43);
    EXPECT_EQ(key("sumRightNum"), 32);
    EXPECT_EQ(run.rightNum, 2);
    EXPECT_EQ(run.wrongNum, 1);
    EXPECT_EQ(run.addStar, 1 - 2 + 1);
    EXPECT_EQ(idsText(run.wrongQuizArray), "t_2");
}

// The first answer to a question is final. Later taps and showings only repeat its marks, and the
// option tapped later is ignored, even the right one.
TEST_F(QuizRunTest, ShowingAnAnsweredQuestionAgainCountsNothing)
{
    store.writeKeyFile("autoSaveWrong", QStringLiteral("1"));
    start();
    answer(2, 4);
    const std::string hearts = file("pastExam.json");
    const struct {
        const char *label;
        std::optional<Reply> event;
    } cases[] = {
        {"shown again", std::nullopt},
        {"tapped again with another option", Reply(1)},
        {"tapped again with the same option", Reply(4)},
    };
    for (const auto &c : cases) {
        // The first answer made a call of its own, so the list is cleared to show only what this
        // round adds.
        addCalls.clear();
        run.nowNum = 2;
        const AnswerOutcome out = checkAnswer(run, h(), store, add(), c.event);
        EXPECT_FALSE(out.booked) << c.label;
        EXPECT_TRUE(out.marks.answered) << c.label;
        EXPECT_FALSE(out.marks.right) << c.label;
        // The rows count from 0, so index 3 is option 4, the wrong choice, and index 0 is the
        // right option that was missed.
        EXPECT_EQ(out.marks.options[3], (OptionMark{Mark::Wrong, true})) << c.label;
        EXPECT_EQ(out.marks.options[0], (OptionMark{Mark::Right, false})) << c.label;
        EXPECT_FALSE(out.heartSet) << c.label;
        // Going on automatically is tied to a fresh booking; otherwise paging back to an answered
        // question would push the user forward again.
        EXPECT_EQ(out.next, AfterAnswer::Stay) << c.label;
        EXPECT_TRUE(addCalls.empty()) << c.label;
        EXPECT_EQ(run.wrongNum, 1) << c.label;
        EXPECT_EQ(run.rightNum, 0) << c.label;
        EXPECT_EQ(run.addStar, -2) << c.label;
        EXPECT_EQ(run.wrongQuizArray.size(), 1u) << c.label;
        EXPECT_EQ(key("sumAllNum"), 1) << c.label;
        EXPECT_EQ(file("pastExam.json"), hearts) << c.label;
        EXPECT_EQ(text(run.repliedOptions[1]), "4") << c.label;
    }
}

// A refused answer must leave the question open, so that a fitting one can still be given later.
// The written question is refused here because its grading goes through bookWrittenAnswer.
TEST_F(QuizRunTest, AnswersThatDoNotFitTheQuestionAreNotBooked)
{
    start();
    const struct {
        const char *label;
        int position;
        Reply reply;
    } cases[] = {
        {"list for a single answer", 1, std::vector<int>{2}},
        {"number for a multiple answer", 3, 1},
        {"option for a written answer", 4, 1},
        {"nothing as an answer", 1, Reply()},
    };
    for (const auto &c : cases) {
        const AnswerOutcome out = answer(c.position, c.reply);
        EXPECT_FALSE(out.booked) << c.label;
        EXPECT_FALSE(isAnswered(run.repliedOptions[c.position - 1])) << c.label;
    }
    EXPECT_TRUE(addCalls.empty());
    EXPECT_EQ(key("sumAllNum"), 0);
}

// The answers are filled in at the start, so the questions count as answered before anyone taps.
// That is what keeps them out of the counters. Question 4 is left out, since a written answer is
// not filled in.
TEST_F(QuizRunTest, ShowAnswerSettingShowsOnlyRightMarksAndBooksNothing)
{
    store.writeKeyFile("setting_showAnswer", QStringLiteral("1"));
    start();
    for (int position = 1; position <= 3; ++position) {
        run.nowNum = position;
        const AnswerOutcome out = checkAnswer(run, h(), store, add());
        EXPECT_TRUE(out.marks.answered) << "position " << position;
        EXPECT_TRUE(out.marks.right) << "position " << position;
        for (const OptionMark &m : out.marks.options)
            EXPECT_NE(m.mark, Mark::Wrong) << "position " << position;
        EXPECT_FALSE(out.booked) << "position " << position;
        // A tap on the answered question books nothing either.
        EXPECT_FALSE(
            answer(position, position == 3 ? Reply(std::vector<int>{2}) : Reply(3)).booked)
            << "position " << position;
    }
    EXPECT_TRUE(addCalls.empty());
    EXPECT_EQ(run.rightNum + run.wrongNum, 0);
    EXPECT_EQ(key("sumAllNum"), 0);
}

// With autoNextQuestion on, type 1 goes on after each answer, and types 2 and 0 only after a right
// one. Showing a question that is already answered never goes on.
TEST_F(QuizRunTest, AutomaticNextQuestion)
{
    const struct {
        const char *autoNext;
        const char *type;
        int position;
        bool right;
        bool event;
        AfterAnswer next;
    } cases[] = {
        {"0", "1", 1, true, true, AfterAnswer::Stay},
        {"1", "1", 1, true, true, AfterAnswer::NextQuestion},
        {"1", "1", 1, false, true, AfterAnswer::NextQuestion},
        {"1", "2", 1, true, true, AfterAnswer::NextQuestion},
        {"1", "2", 1, false, true, AfterAnswer::Stay},
        {"1", "0", 1, true, true, AfterAnswer::NextQuestion},
        {"1", "0", 1, false, true, AfterAnswer::Stay},
        {"1", "2", 3, true, true, AfterAnswer::NextQuestion},
        {"1", "2", 1, true, false, AfterAnswer::Stay},
    };
    for (const auto &c : cases) {
        store.writeKeyFile("autoNextQuestion", QString::fromLatin1(c.autoNext));
        store.writeKeyFile("autoNextQuestionType", QString::fromLatin1(c.type));
        start();
        run.nowNum = c.position;
        // Question 1 has R "B", so 2 is right and 1 is wrong. Question 3 needs both A and C, so
        // [1] alone is wrong.
        Reply reply = c.position == 3 ? Reply(std::vector<int>{1, 3}) : Reply(2);
        if (!c.right)
            reply = c.position == 3 ? Reply(std::vector<int>{1}) : Reply(1);
        // Puts the answer in place beforehand, as if it had been given earlier, so that the call
        // below only shows it.
        if (!c.event)
            run.repliedOptions[c.position - 1] = reply;
        const auto event = c.event ? std::optional<Reply>(reply) : std::nullopt;
        const AnswerOutcome out = checkAnswer(run, h(), store, add(), event);
        EXPECT_EQ(out.marks.right, c.right);
        EXPECT_EQ(out.next, c.next)
            << "autoNextQuestion " << c.autoNext << " type " << c.type << " position "
            << c.position << " right " << c.right << " event " << c.event;
    }
}

// On the last question there is nowhere to go, so a right answer reports that instead. checkAnswer
// only says what should follow and leaves nowNum alone; moving on is up to the caller.
TEST_F(QuizRunTest, AutomaticNextOnTheLastQuestionTellsAndStays)
{
    store.writeKeyFile("autoNextQuestion", QStringLiteral("1"));
    store.writeKeyFile("autoNextQuestionType", QStringLiteral("2"));
    quizArray = {single("t_1", "B"), single("t_2", "A")};
    start();
    EXPECT_EQ(answer(2, 1).next, AfterAnswer::LastQuestion);
    EXPECT_EQ(run.nowNum, 2);
    EXPECT_EQ(answer(1, 1).next, AfterAnswer::Stay); // wrong
    EXPECT_EQ(run.nowNum, 1);
}

// The user grades the answer: remembered is recorded as 1 and not remembered as 2. The grade
// changes the stars and the lifetime sums, but not the right and wrong counts of the run or its
// list of wrong questions.
TEST_F(QuizRunTest, WrittenAnswerIsBookedOnceAndSavedAtOnce)
{
    const struct {
        bool remembered;
        const char *reply;
        int sumRight;
        int addStar;
    } cases[] = {{true, "1", 1, 1}, {false, "2", 0, -2}};
    for (const auto &c : cases) {
        QTemporaryDir fresh;
        Store s{fresh.path()};
        QuizRun r;
        startRun(r, h(), s, 0, shuffle.fn());
        r.nowNum = 4;
        // Showing the question already writes a save point with position 4, which the resume below
        // returns to.
        checkAnswer(r, h(), s, add()); // shown: the save point
        addCalls.clear();
        EXPECT_TRUE(bookWrittenAnswer(r, h(), s, add(), c.remembered)) << c.remembered;
        EXPECT_EQ(text(r.repliedOptions[3]), c.reply) << c.remembered;
        EXPECT_EQ(s.readKeyNumber("sumAllNum"), 1) << c.remembered;
        EXPECT_EQ(s.readKeyNumber("sumRightNum"), c.sumRight) << c.remembered;
        EXPECT_EQ(r.addStar, c.addStar) << c.remembered;
        ASSERT_EQ(addCalls.size(), 1u) << c.remembered;
        EXPECT_EQ(addCalls[0], std::make_pair(QStringLiteral("t_4"), c.remembered ? 1 : -1));
        EXPECT_EQ(r.rightNum + r.wrongNum, 0) << c.remembered;
        EXPECT_TRUE(r.wrongQuizArray.empty()) << c.remembered;

        // Graded once only.
        EXPECT_FALSE(bookWrittenAnswer(r, h(), s, add(), !c.remembered)) << c.remembered;
        EXPECT_EQ(text(r.repliedOptions[3]), c.reply) << c.remembered;
        EXPECT_EQ(addCalls.size(), 1u) << c.remembered;

        // The quiz is left at once: a resume finds the grading and the star change.
        bool resume = true;
        QuizRun resumed;
        // Filled by position, so the values have to follow the order of the fields. The flag is a
        // local variable here, which leaves the fixture's own flag untouched.
        const QuizHandOver again{
            quizArray, select0, select1, select2, resume, gameoverStarCount, gameoverStarCountAll};
        EXPECT_EQ(startRun(resumed, again, s, 0, shuffle.fn()), RunStart::Resumed);
        EXPECT_EQ(repliesText(resumed), std::string("[null,null,null,") + c.reply + "]")
            << c.remembered;
        // The star change survives only if the grading itself saved the record, since no other
        // save point comes between it and the resume.
        EXPECT_EQ(resumed.addStar, c.addStar) << c.remembered;
        EXPECT_EQ(resumed.nowNum, 4) << c.remembered;
        // The rule of grading once also holds after a resume, because the saved answer is read
        // back.
        EXPECT_FALSE(bookWrittenAnswer(resumed, again, s, add(), c.remembered)) << c.remembered;
        EXPECT_EQ(s.readKeyNumber("sumAllNum"), 1) << c.remembered;
    }
    // A question with options cannot be graded this way, even while it is still unanswered.
    start();
    run.nowNum = 1;
    EXPECT_FALSE(bookWrittenAnswer(run, h(), store, add(), true)) << "option question";
}

// Valid positions are 1 to 4 here. 0 and 5 lie just outside and -1 further off; all of them must
// be turned away before the lists are indexed by position.
TEST_F(QuizRunTest, PositionOutsideTheRunIsRefused)
{
    start();
    for (int position : {0, 5, -1}) {
        run.nowNum = position;
        const AnswerOutcome out = checkAnswer(run, h(), store, add(), Reply(1));
        EXPECT_FALSE(out.booked) << position;
        EXPECT_FALSE(bookWrittenAnswer(run, h(), store, add(), true)) << position;
    }
    EXPECT_TRUE(addCalls.empty());
}

} // namespace
