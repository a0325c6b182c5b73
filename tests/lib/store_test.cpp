// The store: key files and JSON table files in a temporary documents directory.

#include "lib/store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

// Lets failures print texts and tables readably.
static std::ostream &operator<<(std::ostream &os, const QString &s)
{
    // The quotes make an empty text, or one with spaces or a line end at its edges, visible in a
    // failure message.
    return os << '"' << s.toStdString() << '"';
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stand in the global
// namespace beside QJsonValue and not in the unnamed one below. It prints through encodeJson(), so
// two numbers that differ only after the fourteenth digit look the same in a message.
static void PrintTo(const QJsonValue &v, std::ostream *os)
{
    *os << encodeJson(v).toStdString();
}

namespace {

// Reads the file past the store, so a check sees what is on disk and not what the store may keep
// in memory. The marker text keeps a missing file apart from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Opening with WriteOnly cuts the old content but keeps the same file on disk, which matters where
// the store has to notice a change. The ASSERT leaves this helper alone on failure; the calling
// test goes on.
void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The order of the members matters: docs is built from root, and store from docs. They are
// destroyed in reverse, so the store is gone before the temporary directory is removed.
struct StoreTest : ::testing::Test {
    QTemporaryDir root;
    QString docs = root.path() + "/documents";
    Store store{docs};

    // Runs after the members are built, so the store is constructed while its directory does not
    // exist yet.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(docs)); }
    QString path(const QString &name) const { return docs + '/' + name; }
    QStringList entries() const
    {
        // Hidden files are listed too, so that a leftover temporary file with a dot name would
        // show. Sorting by name lets tests compare with a fixed list.
        return QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                    QDir::Name);
    }
};

// --- numbers as text ---

TEST(FormatNumber, WholeNumbersPlainFractionsWithTheirDecimals)
{
    // The rule behind the cases is fourteen significant digits, no trailing zeros in a fraction
    // and no exponent. So 123456789.123456789 keeps nine digits before the point and five after
    // it, and 123456789012345678 becomes 12345678901235 with four zeros to fill its places.
    // Negative zero loses its sign.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {101, "101"},
        {20190603, "20190603"},
        {-7, "-7"},
        {1e15, "1000000000000000"},
        {1e20, "100000000000000000000"},
        {1700000000123, "1700000000123"}, // milliseconds of use
        {0.95, "0.95"},
        {2.5, "2.5"},
        {-0.125, "-0.125"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.33333333333333"},
        {2.0 / 3, "0.66666666666667"},
        {123456789.123456789, "123456789.12346"},
        {99999999999999.99, "100000000000000"}, // rounds up to 15 digits, still whole
        {123456789012345678.0, "123456789012350000"},
        {1e-5, "0.00001"},
        {-1.5e-7, "-0.00000015"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatNumber(c.value), QString::fromLatin1(c.text)) << "value " << c.value;
}

// The whole text, apart from white space at its ends, has to be one decimal number; a good start
// such as in "12abc" is not enough. The words "nan" and "inf", which formatNumber() can write, are
// refused here, so those values do not survive a write and a read.
TEST(ParseNumber, DecimalTextWithSurroundingWhiteSpace)
{
    const struct {
        const char *text;
        // An empty optional means "not a number" and stays distinct from a parsed 0. A number too
        // large for a double, such as 1e400, also gives nothing instead of infinity.
        std::optional<double> number;
    } cases[] = {
        {"101", 101},
        {"0", 0},
        {" 0.95\n", 0.95},
        {"\t-3 ", -3},
        {"+4", 4},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {".5", 0.5},
        {"5.", 5},
        {"20190603", 20190603},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"丙級檢定題庫", std::nullopt},
        {"true", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"12abc", std::nullopt},
        {"1,5", std::nullopt},
        {"1e400", std::nullopt},
        {"\xef\xbc\x91\xef\xbc\x92", std::nullopt}, // full-width digits
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseNumber(QString::fromUtf8(c.text)), c.number) << "text \"" << c.text << '"';
}

TEST(ParseNumber, ReadsBackWhatFormatNumberWrites)
{
    // The value is not compared with v itself, because writing rounds it: 1.0 / 3 comes back as
    // 0.33333333333333. The right side applies the same fourteen digits through Qt, which may use
    // an exponent (1e+15) where formatNumber() writes plain digits, yet both must parse to the
    // same number.
    for (double v : {0.0, 1.0, -42.0, 0.95, 20190603.0, 1e15, 1e-5, 1.0 / 3, 1234.5678})
        EXPECT_EQ(parseNumber(formatNumber(v)), parseNumber(QString::number(v, 'g', 14)))
            << "value " << v;
}

TEST(EncodeJson, CompactTextWithTheStoresNumbers)
{
    // The keys are given as b, a but expected as a, b, since QJsonObject keeps its keys sorted.
    // That fixed order is what lets other tests compare files byte by byte.
    QJsonObject nested{{"b", true}, {"a", QJsonArray{1, 0.95, QJsonValue()}}};
    // JSON has no word for a number that is not one, so NaN becomes null here while formatNumber()
    // gives "nan". Text outside ASCII stays as UTF-8, control characters are escaped, and the
    // slash is left alone. The large integer is rounded to 12345678901235 followed by five zeros.
    const struct {
        QJsonValue value;
        const char *json;
    } cases[] = {
        {QJsonValue(), "null"},
        {QJsonValue(false), "false"},
        {QJsonValue(20190603.0), "20190603"},
        {QJsonValue(1e15), "1000000000000000"},
        {QJsonValue(0.1 + 0.2), "0.3"},
        {QJsonValue(qint64(1234567890123456789)), "1234567890123500000"},
        {QJsonValue(std::numeric_limits<double>::quiet_NaN()), "null"},
        {QJsonValue(QStringLiteral("烘焙食品")), "\"烘焙食品\""},
        {QJsonValue(QStringLiteral("a\"b\\c\nd\te\x01/")), R"("a\"b\\c\nd\te\u0001/")"},
        {QJsonArray(), "[]"},
        {QJsonObject(), "{}"},
        {nested, R"({"a":[1,0.95,null],"b":true})"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encodeJson(c.value), QByteArray(c.json)) << "expected " << c.json;
        // Qt's own decoder reads what we write.
        QJsonParseError e;
        // The brackets turn the text into an array, because a QJsonDocument holds an array or an
        // object and not a bare number or null.
        QJsonDocument::fromJson("[" + encodeJson(c.value) + "]", &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << c.json;
    }
}

// --- key files ---

TEST_F(StoreTest, NeverWrittenKeyReadsZeroAndIsCreatedWithZero)
{
    // This has to be checked before the first read, because the read itself creates the file.
    EXPECT_FALSE(QFile::exists(path("sumUsedTime")));
    EXPECT_EQ(store.readKeyFile("sumUsedTime"), "0");
    EXPECT_EQ(fileBytes(path("sumUsedTime")), "0");

    // The numeric read creates the file in the same way and gives a real 0, not an empty optional.
    EXPECT_EQ(store.readKeyNumber("versionDate"), 0.0);
    EXPECT_EQ(fileBytes(path("versionDate")), "0");
}

// Each value is checked on three levels: the bytes in the file, the text read back and the number
// read back. The exact comparison of doubles holds because none of these values has more than
// fourteen digits.
TEST_F(StoreTest, NumbersComeBackAsWrittenWithoutLineEnd)
{
    const struct {
        const char *key;
        double value;
        const char *text;
    } cases[] = {
        {"openTimes", 101, "101"},         {"versionDate", 20190603, "20190603"},
        {"page07_mode11", 0.95, "0.95"},   {"sumUsedTime", 1700000000123, "1700000000123"},
        {"level0YYYYY", -312.5, "-312.5"},
    };
    for (const auto &c : cases) {
        store.writeKeyFile(c.key, c.value);
        EXPECT_EQ(fileBytes(path(c.key)), QByteArray(c.text)) << c.key;
        EXPECT_EQ(store.readKeyFile(c.key), QString::fromLatin1(c.text)) << c.key;
        EXPECT_EQ(store.readKeyNumber(c.key), c.value) << c.key;
    }
}

TEST_F(StoreTest, TextIsStoredByteForByteAndIsNoNumber)
{
    const QString title = QStringLiteral("丙級檢定題庫");
    store.writeKeyFile("select0", title);
    EXPECT_EQ(fileBytes(path("select0")), title.toUtf8());
    EXPECT_EQ(store.readKeyFile("select0"), title);
    const std::optional<double> n = store.readKeyNumber("select0");
    EXPECT_FALSE(n.has_value());
    // An empty optional is unequal to one holding 0, so a caller can tell stored text from a key
    // that was never written, which reads as 0.
    EXPECT_NE(n, std::optional<double>(0));
}

TEST_F(StoreTest, FlagNeverWrittenIsNeitherTrueNorFalse)
{
    // The first read gives "0", the content of a newly created key file. Code that asks only for
    // "true" or only for "false" therefore gets "no" both times until the flag is written.
    const QString flag = store.readKeyFile("autoSaveWrong");
    EXPECT_NE(flag, "true");
    EXPECT_NE(flag, "false");
    store.writeKeyFile("autoSaveWrong", QStringLiteral("true"));
    EXPECT_EQ(store.readKeyFile("autoSaveWrong"), "true");
}

// An empty file is not the same as a missing one: it gives no number, while a key never written
// reads as 0.
TEST_F(StoreTest, NumericReadOfFileContents)
{
    const struct {
        const char *content;
        std::optional<double> number;
    } cases[] = {
        {" 42 \n", 42},        {"0", 0},
        {"0.95", 0.95},        {"", std::nullopt},
        {"abc", std::nullopt}, {"12 apples", std::nullopt},
    };
    for (const auto &c : cases) {
        putFile(path("quizLabelSize"), c.content);
        EXPECT_EQ(store.readKeyNumber("quizLabelSize"), c.number) << '"' << c.content << '"';
    }
}

TEST_F(StoreTest, WriteReplacesTheWholeValue)
{
    // The second value is shorter on purpose. Written over the first without cutting the file, it
    // would leave "723456".
    store.writeKeyFile("myQuizNum", QStringLiteral("123456"));
    store.writeKeyFile("myQuizNum", 7);
    EXPECT_EQ(fileBytes(path("myQuizNum")), "7");
}

TEST_F(StoreTest, ReadsGoToTheFileEveryTime)
{
    store.writeKeyFile("openTimes", 1);
    // The new content has the same length as the old, so the size of the file cannot give the
    // change away.
    putFile(path("openTimes"), "2");
    EXPECT_EQ(store.readKeyFile("openTimes"), "2");

    // A second store on the same directory shares nothing with the first except the files, so the
    // first has to see a write it took no part in.
    Store other(docs);
    other.writeKeyFile("openTimes", 3);
    EXPECT_EQ(store.readKeyFile("openTimes"), "3");

    store.saveJsonTable(QJsonObject{{"a", 1}}, "t.json");
    // Again the same size as the saved text, now for a table that the store may still hold in
    // memory from the save.
    putFile(path("t.json"), R"({"a":2})");
    EXPECT_EQ(store.loadJsonTable("t.json"), QJsonValue(QJsonObject{{"a", 2}}));
}

TEST_F(StoreTest, NameOfADirectoryIsAbsorbed)
{
    ASSERT_TRUE(QDir(docs).mkdir("openTimes"));
    // A directory with the key's name is in the way, so the value cannot be stored. The write
    // returns without effect, and the read below falls back to "0" as for a missing key.
    store.writeKeyFile("openTimes", 5);
    EXPECT_TRUE(QFileInfo(path("openTimes")).isDir());
    EXPECT_EQ(store.readKeyFile("openTimes"), "0");
    EXPECT_EQ(entries(), QStringList{"openTimes"}); // no temporary file left behind

    ASSERT_TRUE(QDir(docs).mkdir("select2.json"));
    store.saveJsonTable(QJsonObject{{"a", 1}}, "select2.json");
    EXPECT_EQ(store.loadJsonTable("select2.json"), std::nullopt);
    EXPECT_TRUE(QFileInfo(path("select2.json")).isDir()); // not moved aside as corrupt
}

// --- JSON tables ---

TEST_F(StoreTest, MissingTableLoadsAsNothing)
{
    // Unlike a key file, a missing table has no default: the result is an empty optional and the
    // directory stays untouched.
    EXPECT_EQ(store.loadJsonTable("select1.json"), std::nullopt);
    EXPECT_FALSE(QFile::exists(path("select1.json"))); // loading creates nothing
}

TEST_F(StoreTest, EmptyTablesLoadAsEmptyTablesNotNothing)
{
    store.saveJsonTable(QJsonObject(), "select1.json");
    // The comparison fails for an empty optional, so this tells a table without entries from no
    // table at all.
    EXPECT_EQ(store.loadJsonTable("select1.json"), QJsonValue(QJsonObject()));
    store.saveJsonTable(QJsonArray(), "statistics.json");
    EXPECT_EQ(store.loadJsonTable("statistics.json"), QJsonValue(QJsonArray()));
}

TEST_F(StoreTest, SavingReplacesTheWholeTable)
{
    store.saveJsonTable(QJsonObject{{"丙級檢定題庫", "烘焙食品"}, {"乙級檢定題庫", "中餐烹調"}},
                        "select1.json");
    // The second save names one of the two keys. The other has to be gone afterwards, since a save
    // replaces and does not merge.
    store.saveJsonTable(QJsonObject{{"丙級檢定題庫", "食品檢驗分析"}}, "select1.json");
    EXPECT_EQ(store.loadJsonTable("select1.json"),
              QJsonValue(QJsonObject{{"丙級檢定題庫", "食品檢驗分析"}}));
}

TEST_F(StoreTest, SavingNothingOrNullClearsTheTable)
{
    // An absent value and a JSON null are two different arguments with the same effect: the file
    // stays, holds the text null, and loads as nothing. The array is saved anew in every round so
    // that there is something to clear.
    const std::optional<QJsonValue> nothings[] = {std::nullopt, QJsonValue()};
    for (const auto &nothing : nothings) {
        store.saveJsonTable(QJsonArray{1, 2}, "wrongQuizArray.json");
        store.saveJsonTable(nothing, "wrongQuizArray.json");
        EXPECT_EQ(fileBytes(path("wrongQuizArray.json")), "null");
        EXPECT_EQ(store.loadJsonTable("wrongQuizArray.json"), std::nullopt);
        EXPECT_TRUE(QFile::exists(path("wrongQuizArray.json"))); // null is not corrupt
    }
}

TEST_F(StoreTest, TablesRoundTripWithTheStoresNumbers)
{
    const QJsonObject question{{"Q", "依我國規定，低酸性罐頭食品是指內容物：\n"},
                               {"A", "pH值大於4.6"},
                               {"R", "A"},
                               {"N", "07700_1_1"},
                               {"SE", 3},
                               {"score", 0.95},
                               {"stars", QJsonArray{1, 2, 3}},
                               {"done", false},
                               {"note", QJsonValue()}};
    // The last two are bare values, not an object or array, so the store has to read more kinds of
    // text than a QJsonDocument can hold. Numbers in these tables are short enough to come back
    // equal.
    const QJsonValue tables[] = {question, QJsonArray{question, "text", 20190603, true},
                                 QJsonValue(5), QJsonValue(QStringLiteral("烘焙"))};
    for (const QJsonValue &table : tables) {
        store.saveJsonTable(table, "notebook.json");
        EXPECT_EQ(store.loadJsonTable("notebook.json"), table) << encodeJson(table).toStdString();
    }
}

TEST_F(StoreTest, NumbersInTablesHaveFourteenDigitsAndNoExponent)
{
    store.saveJsonTable(
        QJsonObject{
            {"score", 0.1 + 0.2}, {"versionDate", 20190603.0}, {"big", 1e15}, {"third", 1.0 / 3}},
        "rgbs.json");
    EXPECT_EQ(fileBytes(path("rgbs.json")),
              R"({"big":1000000000000000,"score":0.3,"third":0.33333333333333,)"
              R"("versionDate":20190603})");
    // The sum 0.1 + 0.2 is slightly more than 0.3 as a double. The file holds 0.3, and loading has
    // to give that value and not the one that was passed to the save.
    EXPECT_EQ(store.loadJsonTable("rgbs.json")->toObject().value("score"), QJsonValue(0.3));
}

TEST_F(StoreTest, CorruptTableIsMovedAsideAndLoadsAsNothing)
{
    // These are, in order, a cut object, an empty file, a trailing comma, a cut word, extra text
    // after a complete value, and bytes that are not UTF-8. An empty file counts as corrupt, while
    // a file with the text null does not.
    const QByteArray corrupt[] = {"{\"a\":", "", "[1,]", "nul", "{\"a\":1} x", "\xff\xfe"};
    for (const QByteArray &bytes : corrupt) {
        // Each round starts with an empty directory; otherwise copies from earlier rounds would
        // spoil the count of one below.
        QDir(docs).removeRecursively();
        QDir().mkpath(docs);
        putFile(path("saveProgress.json"), bytes);

        EXPECT_EQ(store.loadJsonTable("saveProgress.json"), std::nullopt) << bytes.toStdString();
        const QStringList names = entries();
        // This must be an ASSERT, because the next lines take the first name and an empty list has
        // none.
        ASSERT_EQ(names.size(), 1) << bytes.toStdString();
        EXPECT_TRUE(names[0].startsWith("saveProgress.json.corrupt-")) << names[0];
        // The suffix comes after the table's whole name, so the copy no longer ends like a table
        // file.
        EXPECT_FALSE(names[0].endsWith(".json")) << names[0];
        EXPECT_EQ(fileBytes(path(names[0])), bytes);

        // The next save makes a new file and leaves the copy alone.
        store.saveJsonTable(QJsonObject{{"x", 1}}, "saveProgress.json");
        EXPECT_EQ(store.loadJsonTable("saveProgress.json"), QJsonValue(QJsonObject{{"x", 1}}));
        EXPECT_EQ(fileBytes(path(names[0])), bytes);
    }
}

// The two loads follow each other at once, so a name made from the time alone could repeat. The
// second copy must not take the place of the first.
TEST_F(StoreTest, CorruptTablesTwiceInARowKeepBothCopies)
{
    putFile(path("pastExam.json"), "{1");
    store.loadJsonTable("pastExam.json");
    putFile(path("pastExam.json"), "{2");
    store.loadJsonTable("pastExam.json");

    QStringList contents;
    for (const QString &name : entries())
        contents << QString::fromLatin1(fileBytes(path(name)));
    // Sorted by content, because the order of the two copies' names is not part of what is
    // promised.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"{1", "{2"}));
}

// --- failed writes ---

// Limits the size of files this process may write, as a full disk would; root is bound by
// it too. Writes past the limit fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // The limit holds for the whole process, including anything else that writes a file meanwhile,
    // so an object should live only around the writes meant to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Ignored before the limit is lowered, because by default this signal ends the process at
        // the first write past the limit.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // The limit goes back first and the signal handler second, so at no time is the low limit in
    // force while the signal could end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Tests assert this first; without a limit in force the writes would succeed and the checks
    // would mean nothing.
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

TEST_F(StoreTest, FailedWriteLeavesTheOldContent)
{
    store.writeKeyFile("select0", QStringLiteral("丙級檢定題庫"));
    store.saveJsonTable(QJsonObject{{"a", 1}}, "statistics.json");
    const QString big(20000, QLatin1Char('x'));
    {
        // The inner block ends the limit before the checks. Each large text has 20000 characters,
        // far above 4096 bytes, so all three writes fail: two over existing files and one for a
        // key that has no file yet.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        store.writeKeyFile("select0", big);
        store.saveJsonTable(QJsonObject{{"a", big}}, "statistics.json");
        store.writeKeyFile("fresh", big);
    }
    EXPECT_EQ(store.readKeyFile("select0"), QStringLiteral("丙級檢定題庫"));
    EXPECT_EQ(store.loadJsonTable("statistics.json"), QJsonValue(QJsonObject{{"a", 1}}));
    EXPECT_EQ(entries(), (QStringList{"select0", "statistics.json"})); // no half files
}

// A small file fits in a write buffer, so a full disk shows only when it is flushed; the
// store must not rename an empty or cut file over the old one.
TEST_F(StoreTest, FailedSmallWriteAndActionLeaveTheOldContent)
{
    store.writeKeyFile("sumAllNum", 4);
    store.saveJsonTable(QJsonObject{{"7", 1}}, "saveProgress.json");
    QStringList reports;
    store.setFailureHandler([&reports](const QString &why) { reports << why; });
    {
        // The number written alone has twelve digits and breaks the limit of eight bytes. Inside
        // the action the texts are 5 (one byte) and {"7":2} (seven bytes), which would each fit,
        // so the failure expected from commit() depends on it writing more than either text alone.
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        store.writeKeyFile("sumAllNum", 123456789012);
        StoreAction action(store);
        store.writeKeyFile("sumAllNum", 5);
        store.saveJsonTable(QJsonObject{{"7", 2}}, "saveProgress.json");
        EXPECT_FALSE(action.commit());
    }
    // One report belongs to the lone write and one to the action as a whole, although the action
    // held two writes.
    EXPECT_EQ(reports.size(), 2) << reports.join('\n').toStdString();
    EXPECT_EQ(fileBytes(path("sumAllNum")), "4");
    EXPECT_EQ(fileBytes(path("saveProgress.json")), "{\"7\":1}");
    EXPECT_EQ(store.readKeyFile("sumAllNum"), "4"); // reads go back to the files
    EXPECT_EQ(entries(), (QStringList{"saveProgress.json", "sumAllNum"}));
}

// --- names that are not plain file names ---

TEST_F(StoreTest, NamesThatLeaveTheDocumentsDirectoryAreRefused)
{
    putFile(root.path() + "/outside.json", R"({"secret":1})");
    putFile(root.path() + "/outside", "secret");
    // The length is given for the name with a zero byte, since without it the text would end there
    // and become the valid name "a". The last name passes through a subdirectory before it climbs
    // out, so a look at its start alone would miss it.
    const QString names[] = {"",
                             ".",
                             "..",
                             "../outside",
                             "../outside.json",
                             "a/b",
                             "a\\b",
                             "/tmp",
                             QString::fromUtf8("a\0b", 3),
                             "downloadedQuiz_1/../../outside"};
    for (const QString &name : names) {
        store.writeKeyFile(name, QStringLiteral("x"));
        store.writeKeyFile(name, 1.0);
        store.saveJsonTable(QJsonObject{{"x", 1}}, name);
        // Reading a refused name gives the same answers as a missing key or table, but here
        // nothing may be created, as the empty directory below confirms.
        EXPECT_EQ(store.readKeyFile(name), "0") << name;
        EXPECT_EQ(store.readKeyNumber(name), 0.0) << name;
        EXPECT_EQ(store.loadJsonTable(name), std::nullopt) << name;
    }
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"documents", "outside", "outside.json"}));
    EXPECT_EQ(fileBytes(root.path() + "/outside"), "secret");
    EXPECT_EQ(fileBytes(root.path() + "/outside.json"), R"({"secret":1})");
}

} // namespace

// --- tables kept in memory ---

namespace {

// Sets a file's modification time, as a copy tool or a clock change may.
void setModified(const QString &path, const QDateTime &when)
{
    // ReadWrite keeps the content, whereas WriteOnly would empty the file. Qt sets the time
    // through an open file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// A table is decoded once and served from memory while its file stays as it was; whatever
// changes the file (its size, its time, or another file put in its place) is seen at once.
TEST_F(StoreTest, KeptTablesAreNeverServedOnceTheFileChanged)
{
    // An hour back is far enough that a file written now gets a clearly different time, even where
    // the file system keeps times coarsely.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    struct Case {
        const char *name;
        QByteArray replacement;
        bool newFile;     // written under another name and renamed over the table
        bool keepTheTime; // the replacement gets the old file's time back
    };
    const Case cases[] = {
        {"another size", R"({"a":12})", false, false},
        {"same size, another time", R"({"a":2})", false, false},
        {"same size and time, another file", R"({"a":3})", true, true},
    };
    for (const Case &c : cases) {
        putFile(path("t.json"), R"({"a":1})");
        setModified(path("t.json"), past);
        ASSERT_EQ(store.loadJsonTable("t.json"), QJsonValue(QJsonObject{{"a", 1}})) << c.name;
        // The repeated load is the one that can be answered from memory; it also makes sure that a
        // kept table exists before the file changes.
        ASSERT_EQ(store.loadJsonTable("t.json"), QJsonValue(QJsonObject{{"a", 1}})) << c.name;
        if (c.newFile) {
            // The replacement is written while the old file still exists, so the two are different
            // files on disk. The old one is removed before the rename because QFile::rename() does
            // not overwrite.
            putFile(path("t.json.other"), c.replacement);
            ASSERT_TRUE(QFile::remove(path("t.json")));
            ASSERT_TRUE(QFile::rename(path("t.json.other"), path("t.json")));
        } else {
            putFile(path("t.json"), c.replacement);
        }
        // With the time set back, {"a":3} matches {"a":1} in size and modification time, which
        // leaves the file's identity to show the change.
        if (c.keepTheTime)
            setModified(path("t.json"), past);
        EXPECT_EQ(store.loadJsonTable("t.json"), QJsonDocument::fromJson(c.replacement).object())
            << c.name;
    }
    ASSERT_TRUE(QFile::remove(path("t.json")));
    EXPECT_EQ(store.loadJsonTable("t.json"), std::nullopt) << "removed";
}

// What the store wrote itself comes back as the file decodes, numbers rounded as written.
TEST_F(StoreTest, KeptTablesGiveWhatTheFileDecodesTo)
{
    const QJsonObject written{{"third", 1.0 / 3}, {"big", 1e300}, {"whole", 7}};
    store.saveJsonTable(QJsonValue(written), "t.json");
    const QJsonValue fromFile = QJsonDocument::fromJson(fileBytes(path("t.json"))).object();
    EXPECT_EQ(store.loadJsonTable("t.json"), fromFile);
    EXPECT_EQ(store.loadJsonTable("t.json"), fromFile);
    // Guards the test itself: if the file held 1.0 / 3 in full, the comparisons above could not
    // tell the rounded value from the one passed in.
    EXPECT_NE(fromFile.toObject().value("third").toDouble(), 1.0 / 3);
}

// Saving a table as the file already holds it takes no disk step, in an action or not; once
// the file changed behind the store, the same save writes again.
TEST_F(StoreTest, SavingWhatTheFileHoldsWritesNothing)
{
    const QJsonObject stars{{"a_1", 3}, {"a_2", 1}};
    putFile(path("saveProgress.json"), encodeJson(stars));
    setModified(path("saveProgress.json"), QDateTime::currentDateTime().addSecs(-60));
    // The load lets the store learn what the file holds. The file was put there by hand, so its
    // content does not come from an earlier save.
    ASSERT_EQ(store.loadJsonTable("saveProgress.json"), QJsonValue(stars));

    // The counter is compared before and after, because a rewrite with equal bytes would not show
    // in the content.
    const qint64 steps = store.diskSteps();
    store.saveJsonTable(QJsonValue(stars), "saveProgress.json");
    EXPECT_EQ(store.diskSteps(), steps);
    store.beginAction();
    store.saveJsonTable(QJsonValue(stars), "saveProgress.json");
    // An action whose only save changes nothing still commits with success, and without a disk
    // step.
    EXPECT_TRUE(store.commitAction());
    EXPECT_EQ(store.diskSteps(), steps);

    putFile(path("saveProgress.json"), R"({"a_1":1})");
    store.saveJsonTable(QJsonValue(stars), "saveProgress.json");
    EXPECT_GT(store.diskSteps(), steps);
    EXPECT_EQ(fileBytes(path("saveProgress.json")), encodeJson(stars));

    // Key files alike: the same value again writes nothing, another value is written.
    store.writeKeyFile("setting_selectRange", 0);
    const qint64 keySteps = store.diskSteps();
    store.writeKeyFile("setting_selectRange", 0);
    EXPECT_EQ(store.diskSteps(), keySteps);
    // The value passed next is the one the store wrote last, but the file now says 1. Skipping the
    // write on the strength of the remembered value would leave the wrong content.
    putFile(path("setting_selectRange"), "1");
    store.writeKeyFile("setting_selectRange", 0);
    EXPECT_GT(store.diskSteps(), keySteps);
    EXPECT_EQ(fileBytes(path("setting_selectRange")), "0");
}

// --- changing one entry of a table ---

namespace {

// Sets `key` to `value` (nothing removes it) through updateJsonEntry(), giving back the entry
// that the change was handed.
std::optional<QJsonValue> setEntry(Store &store, const QString &file, const QString &key,
                                   const std::optional<QJsonValue> &value)
{
    std::optional<QJsonValue> seen;
    int calls = 0;
    // The change receives the present entry, or nothing if the key is missing, and its return
    // value decides what is stored. It runs before updateJsonEntry() returns, so capturing locals
    // by reference is fine.
    store.updateJsonEntry(file, key, [&](const std::optional<QJsonValue> &entry) {
        seen = entry;
        ++calls;
        return value;
    });
    // A change that counts up or appends would be applied twice if it were called again, hence
    // exactly one call.
    EXPECT_EQ(calls, 1) << key;
    return seen;
}

} // namespace

// A changed entry gives the file exactly the text that saving the whole changed table gives,
// wherever the entry lands, and whatever the table held.
TEST_F(StoreTest, EntryUpdatesWriteWhatSavingTheWholeTableWrites)
{
    const QJsonObject three{{"b", 1}, {"d", 2}, {"f", 3}};
    const QJsonObject one{{"d", 2}};
    struct Case {
        const char *what;
        QJsonObject before;
        QString key;
        std::optional<QJsonValue> value;
    };
    // The position matters because of the commas: removing the first entry takes the comma after
    // it, removing the last takes the one before it, and a table left without entries must become
    // {}.
    const Case cases[] = {
        {"insert first", three, "a", 1},
        {"insert between", three, "c", 1},
        {"insert last", three, "g", 1},
        {"insert into an empty table", {}, "a", 2},
        {"insert beside a single entry", one, "e", 2},
        {"replace the first by a longer text", three, "b", "longer text"},
        {"replace the middle by a shorter", QJsonObject{{"b", 1}, {"d", "long"}, {"f", 3}}, "d",
         2},
        {"replace the last", three, "f", 2},
        {"remove the first", three, "b", std::nullopt},
        {"remove the middle", three, "d", std::nullopt},
        {"remove the last", three, "f", std::nullopt},
        {"remove the only entry", one, "d", std::nullopt},
        {"a key that needs escapes", three, "q\"\\\n\x01", 1},
        {"a key in Chinese", three, QStringLiteral("第1章_問"), 3},
        {"a table as the value", three, "c", QJsonObject{{"x", QJsonArray{1, "y", true}}}},
        {"a fraction", three, "c", 0.95},
    };
    for (const Case &c : cases) {
        store.saveJsonTable(QJsonValue(c.before), "t.json");
        // The first update may encode the table; the second one works on the kept text.
        setEntry(store, "t.json", "zz", 0);
        // The added entry stays for the second update, so a table that began as {"d":2} is
        // {"d":2,"zz":0} by then.
        QJsonObject expected = c.before;
        expected.insert("zz", 0);
        ASSERT_EQ(fileBytes(path("t.json")), encodeJson(expected)) << c.what;

        const QJsonValue old = expected.value(c.key);
        const std::optional<QJsonValue> seen = setEntry(store, "t.json", c.key, c.value);
        // QJsonObject gives an undefined value for a missing key, while the change is handed an
        // empty optional, so the two are matched up here.
        EXPECT_EQ(seen, old.isUndefined() ? std::nullopt : std::optional(old)) << c.what;
        if (c.value)
            expected.insert(c.key, *c.value);
        else
            expected.remove(c.key);
        EXPECT_EQ(fileBytes(path("t.json")), encodeJson(expected)) << c.what;
        EXPECT_EQ(store.loadJsonTable("t.json"), QJsonValue(expected)) << c.what;
        // A new store has nothing in memory and must decode the file, so this load would show a
        // difference between the kept table and the file.
        Store fresh(docs);
        EXPECT_EQ(fresh.loadJsonTable("t.json"), QJsonValue(expected)) << c.what;
    }
}

// Many updates in a row, inside actions and outside, keep the text the whole table's: each
// update starts from where the last one left the kept text.
TEST_F(StoreTest, EntryUpdatesInARowKeepTheWholeTablesText)
{
    // The model starts with the even keys k0 to k38. Updates draw from k0 to k49, so they hit
    // present and missing keys alike. Keys sort as text, which puts k10 before k2.
    QJsonObject model;
    for (int i = 0; i < 40; i += 2)
        model.insert(QStringLiteral("k%1").arg(i), i);
    store.saveJsonTable(QJsonValue(model), "t.json");
    // A fixed seed gives the same steps in every run, so a failing step number can be reproduced.
    // The unsigned arithmetic wraps around by definition.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int step = 0; step < 150; ++step) {
        const QString key = QStringLiteral("k%1").arg(next() % 50);
        // 0 removes the key, 1 stores a number, and 2 or 3 store a text of zero to eight letters,
        // so that entries grow and shrink in place.
        const std::uint32_t pick = next() % 4;
        const std::optional<QJsonValue> value =
            pick == 0 ? std::nullopt
                      : std::optional(pick == 1 ? QJsonValue(int(next() % 1000))
                                                : QJsonValue(QString(int(next() % 9), 'x')));
        const bool inAction = step % 3 == 0;
        if (inAction)
            store.beginAction();
        setEntry(store, "t.json", key, value);
        if (value)
            model.insert(key, *value);
        else
            model.remove(key);
        if (inAction) {
            // Read back inside the action, from what it wrote.
            EXPECT_EQ(store.loadJsonTable("t.json"), QJsonValue(model)) << step;
            ASSERT_TRUE(store.commitAction()) << step;
        }
        // Stops at the first difference, since later steps build on the same text and would fail
        // as well.
        ASSERT_EQ(fileBytes(path("t.json")), encodeJson(model)) << "step " << step;
    }
}

// An update is made on what the file holds: a file changed behind the store, damaged, of
// another kind or missing, is treated as loading it would, never patched from the kept text.
TEST_F(StoreTest, EntryUpdatesStartFromTheFilesContent)
{
    store.saveJsonTable(QJsonValue(QJsonObject{{"a", 1}, {"b", 2}}), "t.json");
    setEntry(store, "t.json", "c", 3);

    // Changed behind the store to a text of the same size.
    putFile(path("t.json"), R"({"a":7,"b":2,"c":3})");
    // The change must be handed 7 from the file and not the 1 the store wrote before.
    EXPECT_EQ(setEntry(store, "t.json", "a", std::nullopt), QJsonValue(7));
    EXPECT_EQ(fileBytes(path("t.json")), R"({"b":2,"c":3})");

    // In a layout the store does not write: rewritten in the store's own.
    putFile(path("t.json"), R"( { "b" : 2 } )");
    // The entry keeps its value, yet the file is written, because its text differs from what the
    // store would write for this table.
    EXPECT_EQ(setEntry(store, "t.json", "b", 2), QJsonValue(2));
    EXPECT_EQ(fileBytes(path("t.json")), R"({"b":2})");

    // Damaged, or of another kind: kept aside, and the update starts from an empty table.
    for (const QByteArray &bad : {QByteArray(R"({"b":)"), QByteArray("[1,2]")}) {
        // Copies from the step before are removed, so that the count of one below belongs to this
        // round.
        for (const QString &name : QDir(docs).entryList({"t.json.corrupt-*"}))
            QFile::remove(path(name));
        putFile(path("t.json"), bad);
        EXPECT_EQ(setEntry(store, "t.json", "b", 5), std::nullopt) << bad.toStdString();
        EXPECT_EQ(fileBytes(path("t.json")), R"({"b":5})") << bad.toStdString();
        const QStringList aside = QDir(docs).entryList({"t.json.corrupt-*"});
        ASSERT_EQ(aside.size(), 1) << bad.toStdString();
        EXPECT_EQ(fileBytes(path(aside.first())), bad);
    }

    // Missing: created with the entry alone.
    ASSERT_TRUE(QFile::remove(path("t.json")));
    EXPECT_EQ(setEntry(store, "t.json", "n", 1), std::nullopt);
    EXPECT_EQ(fileBytes(path("t.json")), R"({"n":1})");
}

// A change that leaves the entry as it was writes nothing; one the store cannot write as its
// text reads back (a number rounded to fourteen digits) is read back as the file decodes.
TEST_F(StoreTest, EntryUpdatesWriteOnlyWhatChanges)
{
    store.saveJsonTable(QJsonValue(QJsonObject{{"a", 1}, {"b", 2}}), "t.json");
    // Brings the table to the state after an entry update before the counter is read, so the steps
    // counted below belong to the two calls that change nothing.
    setEntry(store, "t.json", "c", 3);
    const qint64 steps = store.diskSteps();
    EXPECT_EQ(setEntry(store, "t.json", "a", 1), QJsonValue(1));
    // Removing a key that is not there is also no change.
    EXPECT_EQ(setEntry(store, "t.json", "x", std::nullopt), std::nullopt);
    EXPECT_EQ(store.diskSteps(), steps);
    EXPECT_EQ(fileBytes(path("t.json")), R"({"a":1,"b":2,"c":3})");

    setEntry(store, "t.json", "b", 1.0 / 3);
    EXPECT_EQ(fileBytes(path("t.json")), R"({"a":1,"b":0.33333333333333,"c":3})");
    EXPECT_EQ(store.loadJsonTable("t.json"),
              QJsonDocument::fromJson(R"({"a":1,"b":0.33333333333333,"c":3})").object());
    // The update after the rounded one must start from the text as written: b keeps its fourteen
    // digits and only d is added.
    setEntry(store, "t.json", "d", 4);
    EXPECT_EQ(fileBytes(path("t.json")), R"({"a":1,"b":0.33333333333333,"c":3,"d":4})");
}
