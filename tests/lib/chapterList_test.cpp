// The chapter list's rules as plain functions: which chapters a book has and their question
// lists, the counts and the star summary, the custom books' chapters from their quiz lists,
// the remembered row, the continue and statistics conditions, the panels' counts.

#include "lib/chapterList.h"
#include "lib/savePastExam.h"
#include "lib/saveProgress.h"
#include "lib/store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vastelo;
namespace cl = vastelo::chapterList;

namespace {

CategoryRecord record(const QString &A, const QString &B, const QString &C, const QString &P)
{
    CategoryRecord r;
    r.A = r.Title = A;
    r.B = B;
    r.C = C;
    r.P = P;
    return r;
}

Question question(const QString &N, const QString &Q = QStringLiteral("題目"),
                  const QString &R = QStringLiteral("A"))
{
    Question q;
    q.N = N;
    q.Q = Q;
    q.A = q.B = q.C = q.D = QStringLiteral("選項");
    q.R = R;
    return q;
}

std::vector<Question> questions(const QString &prefix, int n)
{
    std::vector<Question> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(question(prefix + u'_' + QString::number(i)));
    return out;
}

QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

const QString kCat = QStringLiteral("丙級檢定題庫");
const QString kBook = QStringLiteral("烘焙食品");

/// A store over a fresh directory, with files written as given.
struct TempStore {
    QTemporaryDir dir;
    Store store{dir.path()};
    void write(const QString &name, const QByteArray &content)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    bool exists(const QString &name) const { return QFile::exists(dir.filePath(name)); }
    QJsonValue load(const QString &name)
    {
        return store.loadJsonTable(name).value_or(QJsonValue());
    }
};

TEST(ChapterList, BookChaptersKeepTableOrderAndDropChaptersWithoutBankQuestions)
{
    const std::vector<CategoryRecord> ccc = {
        record("一", kCat, kBook, "b_1"),
        record("沒有題目", kCat, kBook, "b_2"),
        record("全是承上題", kCat, kBook, "b_3"),
        record("別本書", kCat, QStringLiteral("西餐烹調"), "c_1"),
        record("別的類別", QStringLiteral("乙級檢定題庫"), kBook, "b_4"),
        record("三", kCat, kBook, "b_5"),
    };
    QuestionsByChapter byChapter;
    byChapter["b_1"] = questions("b_1", 3);
    byChapter["b_3"] = {question("b_3_1", "承上題，何者正確"),
                        question("b_3_2", "（承上題）再問")};
    byChapter["c_1"] = questions("c_1", 2);
    byChapter["b_4"] = questions("b_4", 2);
    byChapter["b_5"] = {question("b_5_1"), question("b_5_2", ""), question("b_5_3", "刪", "#")};

    const std::vector<cl::Chapter> chapters = cl::bookChapters(ccc, kCat, kBook, byChapter);
    ASSERT_EQ(chapters.size(), 3u);
    const struct {
        const char *P;
        std::size_t questions;
    } expected[] = {{"b_1", 3}, {"b_3", 0}, {"b_5", 1}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(chapters[k].record.P, expected[k].P) << k;
        EXPECT_EQ(chapters[k].questions.size(), expected[k].questions) << expected[k].P;
    }
    EXPECT_EQ(cl::bookCode(ccc, kCat, kBook), "b_1");
    EXPECT_EQ(cl::bookCode(ccc, QStringLiteral("自訂題庫"), cl::kMadeBook), "myQuiz");
}

TEST(ChapterList, BookVersionIsTheLastNonEmptyVersionOfTheBooksRecords)
{
    // Read from the table as it is stored, so that the Chinese field name is what is tested.
    auto fromTable = [](const char *json) {
        return CategoryRecord::fromJson(QJsonDocument::fromJson(json).object());
    };
    const std::vector<CategoryRecord> ccc = {
        fromTable(R"({"A":"一","B":"丙級檢定題庫","C":"烘焙食品","P":"b_1","版本":"110"})"),
        fromTable(R"({"A":"二","B":"丙級檢定題庫","C":"烘焙食品","P":"b_2","版本":""})"),
        fromTable(R"({"A":"三","B":"丙級檢定題庫","C":"烘焙食品","P":"b_3","版本":"112"})"),
        fromTable(R"({"A":"別本","B":"丙級檢定題庫","C":"西餐烹調","P":"c_1","版本":"99"})"),
        fromTable(R"({"A":"別類","B":"乙級檢定題庫","C":"烘焙食品","P":"d_1","版本":"98"})"),
    };
    EXPECT_EQ(ccc[0].version, "110");
    EXPECT_EQ(ccc[0].toJson().value(QStringLiteral("版本")).toString(), "110");
    EXPECT_EQ(cl::bookVersion(ccc, kCat, kBook, QString()), "112");
    EXPECT_EQ(cl::bookVersion(ccc, kCat, QStringLiteral("西餐烹調"), "old"), "99");
    // A book whose records carry no version keeps what was there.
    EXPECT_EQ(cl::bookVersion(ccc, kCat, QStringLiteral("中餐烹調"), "112"), "112");
}

TEST(ChapterList, SubjectIsPutBeforeThePassage)
{
    QuestionsByChapter byChapter;
    Question withPassage = question("s_1"), without = question("s_2");
    withPassage.subject = without.subject = QStringLiteral("化學");
    withPassage.QQ = QStringLiteral("短文");
    byChapter["s"] = {withPassage, without};
    const auto chapters =
        cl::bookChapters({record("科目", kCat, kBook, "s")}, kCat, kBook, byChapter);
    ASSERT_EQ(chapters.size(), 1u);
    EXPECT_EQ(chapters[0].questions[0].QQ.value_or(""), "科目:化學\n\n短文");
    EXPECT_EQ(chapters[0].questions[1].QQ.value_or(""), "科目:化學\n");
    EXPECT_EQ(chapters[0].questions[0].N, "s_1");
}

TEST(ChapterList, RowFiguresSumTheChaptersIntoTheOverallRow)
{
    std::vector<cl::Chapter> chapters(2);
    chapters[0].record = record("十題", kCat, kBook, "a");
    chapters[0].questions = questions("a", 10);
    chapters[1].record = record("五題", kCat, kBook, "b");
    chapters[1].questions = questions("b", 5);
    cl::RecordTables t;
    t.pastExam = json(R"({"a_1":1,"a_2":1,"b_5":1,"x_1":1,"a_3":0})").toObject();
    t.notebook = json(R"({"a_1":"記得","b_1":"（此題已隱藏）","x_2":"別本"})").toObject();
    t.saveProgress = json(R"({"a_1":3,"a_10":2,"b_2":1,"x_1":3})").toObject();

    const std::vector<cl::RowFigures> f = cl::rowFigures(chapters, t);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1], (cl::RowFigures{2, 1, 5, 30}));
    EXPECT_EQ(f[2], (cl::RowFigures{1, 1, 1, 15}));
    EXPECT_EQ(f[0], (cl::RowFigures{3, 2, 6, 45}));

    const QJsonObject summary = cl::starSummary(chapters, f);
    const struct {
        const char *key;
        int value;
    } keys[] = {{"starCount", 6},      {"allStarCount", 45}, {"starCounta", 5},
                {"allStarCounta", 30}, {"starCountb", 1},    {"allStarCountb", 15}};
    EXPECT_EQ(summary.size(), 6);
    for (const auto &k : keys)
        EXPECT_EQ(summary.value(k.key).toInt(-1), k.value) << k.key;
    EXPECT_EQ(cl::starSummaryFile("90010_1"), "90010_1_starCount.json");
}

// The figures as each table's own rule gives them, question by question.
std::vector<cl::RowFigures> countedOneByOne(const std::vector<cl::Chapter> &chapters,
                                            const cl::RecordTables &t)
{
    std::vector<cl::RowFigures> rows(1);
    for (const cl::Chapter &c : chapters) {
        const cl::RowFigures f{savePastExam::countHearts(t.pastExam, c.questions),
                               cl::countNotes(t.notebook, c.questions),
                               saveProgress::sumStars(t.saveProgress, c.questions),
                               saveProgress::maxStars(c.questions)};
        rows.push_back(f);
        rows[0].hearts += f.hearts;
        rows[0].notes += f.notes;
        rows[0].stars += f.stars;
        rows[0].maximum += f.maximum;
    }
    return rows;
}

// Record files as users' devices may hold them: values of every kind, ids that begin other ids,
// keys of other books and a key written twice. The figures stay the same however often a table
// is counted (a table looked up often is counted from a hash of it) and follow every change.
TEST(ChapterList, RowFiguresKeepEachTablesRuleOnOddRecordFiles)
{
    const auto chapter = [](const char *title, const QString &P, int n) {
        cl::Chapter c;
        c.record = record(title, kCat, kBook, P);
        c.questions = questions(P, n);
        return c;
    };
    const std::vector<cl::Chapter> chapters{chapter("十二題", "a", 12), chapter("三題", "b", 3)};
    const struct {
        const char *name, *pastExam, *notebook, *saveProgress;
        cl::RowFigures a, b;
    } cases[] = {
        {"hearts of every kind",
         R"({"a_1":1,"a_2":1.0,"a_3":"1","a_4":true,"a_5":2,"a_6":0.5,"a_7":null,"a_8":-1,
             "a_1x":1,"a_":1,"A_9":1,"b_1":1,"c_1":1})",
         "{}",
         "{}",
         {2, 0, 0, 36},
         {1, 0, 0, 9}},
        {"notes of every kind",
         "{}",
         R"({"a_1":null,"a_2":"","a_3":0,"a_4":{},"a_5":[],"a_10":"x","a_100":"y","b_":"z",
             "c_1":"w"})",
         "{}",
         {0, 6, 0, 36},
         {0, 0, 0, 9}},
        {"stars of every kind",
         "{}",
         "{}",
         R"({"a_1":3,"a_2":2.5,"a_3":"3","a_4":4,"a_5":-1,"a_6":1e10,"a_7":true,"a_8":null,
             "a_9":2.0,"a_11":1,"a_110":3,"b_3":3,"B_3":2})",
         {0, 0, 9, 36},
         {0, 0, 3, 9}},
        {"a key written twice",
         R"({"a_1":1,"a_1":2,"b_2":2,"b_2":1})",
         R"({"a_3":"x","a_3":"y"})",
         R"({"a_2":1,"a_2":3,"b_1":3,"b_1":1})",
         {0, 1, 3, 36},
         {1, 0, 1, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cl::RecordTables t;
        t.pastExam = json(c.pastExam).toObject();
        t.notebook = json(c.notebook).toObject();
        t.saveProgress = json(c.saveProgress).toObject();
        const cl::RowFigures overall{c.a.hearts + c.b.hearts, c.a.notes + c.b.notes,
                                     c.a.stars + c.b.stars, c.a.maximum + c.b.maximum};
        const std::vector<cl::RowFigures> expected{overall, c.a, c.b};
        ASSERT_EQ(countedOneByOne(chapters, t), expected);
        for (int round = 0; round < 4; ++round)
            EXPECT_EQ(cl::rowFigures(chapters, t), expected) << "round " << round;

        // A changed value (same size) and a new key, in each table, then the first tables again.
        cl::RecordTables changed = t;
        changed.pastExam.insert("a_1", 0);
        changed.pastExam.insert("a_12", 1);
        changed.notebook.insert("a_12", "新");
        changed.notebook.remove("a_1");
        changed.saveProgress.insert("a_1", 1);
        changed.saveProgress.insert("b_2", 2);
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(cl::rowFigures(chapters, changed), countedOneByOne(chapters, changed))
                << "changed, round " << round;
        EXPECT_NE(countedOneByOne(chapters, changed), expected);
        EXPECT_EQ(cl::rowFigures(chapters, t), expected);
    }
}

TEST(ChapterList, PercentAndExactFigure)
{
    const struct {
        int stars, maximum, percent;
        const char *exact;
    } cases[] = {{0, 0, 0, "0/0"},
                 {1, 3, 33, "1/3"},
                 {2, 3, 66, "2/3"},
                 {45, 45, 100, "45/45"},
                 {1, 600, 0, "1/600"}};
    for (const auto &c : cases) {
        const cl::RowFigures f{0, 0, c.stars, c.maximum};
        EXPECT_EQ(cl::percent(f), c.percent) << c.stars << "/" << c.maximum;
        EXPECT_EQ(cl::exactFigure(f), c.exact);
    }
}

TEST(ChapterList, RememberedRowAndScrollTarget)
{
    const QString key = cl::rowKey(kCat, kBook);
    EXPECT_EQ(key, kCat + kBook);
    const struct {
        const char *file;
        int row;
    } reads[] = {{"null", 0},
                 {"{}", 0},
                 {R"({"丙級檢定題庫烘焙食品":4})", 4},
                 {R"({"丙級檢定題庫烘焙食品":"4"})", 0},
                 {R"({"丙級檢定題庫烘焙食品":1.5})", 0},
                 {R"({"乙級檢定題庫烘焙食品":4})", 0},
                 {"[4]", 0}};
    for (const auto &c : reads) {
        const QJsonValue v = json(c.file);
        const std::optional<QJsonValue> file = v.isNull() ? std::nullopt : std::optional(v);
        EXPECT_EQ(cl::rememberedRow(file, key), c.row) << c.file;
    }
    const struct {
        int remembered, rows;
        std::optional<int> top;
    } scrolls[] = {{0, 10, {}}, {2, 10, {}}, {3, 10, 1}, {3, 4, 1},
                   {3, 3, {}},  {9, 10, 7},  {10, 5, {}}};
    for (const auto &c : scrolls)
        EXPECT_EQ(cl::scrollTopRow(c.remembered, c.rows), c.top) << c.remembered << " " << c.rows;
}

TEST(ChapterList, RememberRowKeepsOtherBooks)
{
    TempStore t;
    t.write(cl::kSelect2File, R"({"其他":2})");
    cl::rememberRow(t.store, "本書", 5);
    const QJsonObject o = t.load(cl::kSelect2File).toObject();
    EXPECT_EQ(o.value("其他").toInt(), 2);
    EXPECT_EQ(o.value("本書").toInt(), 5);
}

TEST(ChapterList, ContinueButtonConditions)
{
    const QString custom = QStringLiteral("自訂題庫");
    const struct {
        const char *file;
        QString select0;
        bool shown;
    } cases[] = {
        {nullptr, kCat, false},
        {"null", kCat, false},
        {"{}", kCat, true},
        {R"({"select1":"烘焙食品","select0":"丙級檢定題庫"})", kCat, true},
        {R"({"select1":"西餐烹調","select0":"丙級檢定題庫"})", kCat, false},
        {R"({"select1":"烘焙食品","select0":"乙級檢定題庫"})", kCat, false},
        {R"({"select1":"烘焙食品"})", kCat, true},
        {R"({})", custom, false},
    };
    for (const auto &c : cases) {
        std::optional<QJsonValue> file;
        if (c.file && json(c.file).isObject())
            file = json(c.file);
        EXPECT_EQ(cl::showsContinue(file, c.select0, kBook), c.shown)
            << (c.file ? c.file : "missing") << " " << c.select0.toStdString();
    }
}

TEST(ChapterList, StatisticsNeedANonEmptyListOfTheBook)
{
    const struct {
        const char *file;
        bool has;
    } cases[] = {
        {"{}", false},
        {R"({"丙級檢定題庫_烘焙食品":[]})", false},
        {R"({"丙級檢定題庫_烘焙食品":[{"n":"隨機試題","w":1,"r":2,"t":"2026-01-01 10:00"}]})",
         true},
        {R"({"丙級檢定題庫_西餐烹調":[{"n":"x"}]})", false},
        {R"({"丙級檢定題庫_烘焙食品":{"n":"x"}})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cl::hasStatistics(json(c.file), kCat, kBook), c.has) << c.file;
    EXPECT_FALSE(cl::hasStatistics(std::nullopt, kCat, kBook));
}

TEST(ChapterList, PanelCountsFollowTheRowAndTheStarLimits)
{
    std::vector<cl::Chapter> chapters(2);
    chapters[0].questions = questions("a", 4);
    chapters[1].questions = questions("b", 3);
    const QJsonObject progress =
        json(R"({"a_1":1,"a_2":2,"a_3":3,"b_1":3,"b_2":3,"b_3":3})").toObject();
    const struct {
        int row;
        std::array<int, 3> counts;
        std::size_t questions;
    } cases[] = {{0, {1, 2, 3}, 7}, {1, {1, 2, 3}, 4}, {2, {0, 0, 0}, 3}, {3, {0, 0, 0}, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(cl::starLimitCounts(chapters, c.row, progress), c.counts) << c.row;
        EXPECT_EQ(cl::rowQuestions(chapters, c.row).size(), c.questions) << c.row;
    }
    EXPECT_EQ(cl::countNotes(json(R"({"a_1":"x","b_9":"y"})").toObject(), chapters[0].questions),
              1);
}

QByteArray quizFile(const QString &prefix, int n, const QString &Q = QStringLiteral("題目"))
{
    QJsonArray a;
    for (int i = 1; i <= n; ++i) {
        Question q = question(prefix + u'_' + QString::number(i), Q);
        a.append(q.toJson());
    }
    return QJsonDocument(a).toJson();
}

TEST(ChapterList, MadeBookDropsEntriesWithoutQuestionsAndSavesTheListBack)
{
    TempStore t;
    t.write(cl::kMadeListFile,
            R"([{"id":100,"title":"第一份"},{"id":200,"title":"沒有檔案"},)"
            R"({"id":300,"title":"空的"},{"id":400,"title":"第四份","code":"77"},"壞的"])");
    t.write("myQuiz_100.json", quizFile("100", 2));
    t.write("myQuiz_300.json", "[]");
    t.write("myQuiz_400.json", quizFile("400", 3));

    const cl::CustomBook book = cl::assembleCustomBook(t.store, "自訂題庫", cl::kMadeBook);
    const QJsonArray saved = t.load(cl::kMadeListFile).toArray();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].toObject().value("id").toInt(), 100);
    EXPECT_EQ(saved[1].toObject().value("id").toInt(), 400);

    ASSERT_EQ(book.records.size(), 2u);
    const struct {
        const char *A, *P, *path, *code;
        std::size_t n;
    } expected[] = {{"第一份", "myQuiz_100", "100", "", 2},
                    {"第四份", "myQuiz_400", "400", "77", 3}};
    for (std::size_t k = 0; k < 2; ++k) {
        const CategoryRecord &r = book.records[k];
        EXPECT_EQ(r.A, expected[k].A);
        EXPECT_EQ(r.Title, expected[k].A);
        EXPECT_EQ(r.B, "自訂題庫");
        EXPECT_EQ(r.C, cl::kMadeBook);
        EXPECT_EQ(r.P, expected[k].P);
        EXPECT_EQ(book.paths[k], expected[k].path);
        EXPECT_EQ(book.codes[k], expected[k].code);
        const auto &qs = book.questions.at(r.P);
        ASSERT_EQ(qs.size(), expected[k].n);
        EXPECT_EQ(qs.front().Y.value_or(""), expected[k].path);
    }
}

TEST(ChapterList, DownloadedBookTakesItsTitlesFromFileNameAndRunsOfOneQuiz)
{
    TempStore t;
    // The same code twice in a row: one chapter, and the next chapter keeps its own title.
    t.write(cl::kDownloadedListFile,
            R"([{"code":"12","fileName":"甲"},{"code":"12","fileName":"甲again"},)"
            R"({"code":"34","fileName":"乙"}])");
    t.write("downloadedQuiz_12.json", quizFile("12", 2));
    t.write("downloadedQuiz_34.json", quizFile("34", 1));

    const cl::CustomBook book = cl::assembleCustomBook(t.store, "自訂題庫", cl::kDownloadedBook);
    ASSERT_EQ(book.records.size(), 2u);
    EXPECT_EQ(book.records[0].Title, "甲");
    EXPECT_EQ(book.records[0].P, "myQuiz_12");
    EXPECT_EQ(book.questions.at("myQuiz_12").size(), 4u);
    EXPECT_EQ(book.records[1].Title, "乙");
    EXPECT_EQ(book.paths[1], "34");

    QuestionsByChapter byChapter = book.questions;
    const auto chapters =
        cl::bookChapters(book.records, "自訂題庫", cl::kDownloadedBook, byChapter, &book);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[1].path, "34");
}

TEST(ChapterList, DamagedQuizListIsReadAsEmptyAndKeptAside)
{
    TempStore t;
    t.write(cl::kMadeListFile, R"({"id":100})");
    t.write("myQuiz_100.json", quizFile("100", 2));
    const cl::CustomBook book = cl::assembleCustomBook(t.store, "自訂題庫", cl::kMadeBook);
    EXPECT_TRUE(book.records.empty());
    const QStringList aside = QDir(t.dir.path()).entryList({cl::kMadeListFile + ".corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(t.dir.filePath(aside.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), R"({"id":100})");

    TempStore missing;
    EXPECT_TRUE(
        cl::assembleCustomBook(missing.store, "自訂題庫", cl::kDownloadedBook).records.empty());
    EXPECT_EQ(missing.load(cl::kDownloadedListFile), QJsonValue(QJsonArray()));
}

TEST(ChapterList, DeletingADownloadedQuizKeepsItsRecords)
{
    TempStore t;
    t.write(cl::kDownloadedListFile, R"([{"code":"12","fileName":"甲"},{"code":"34"}])");
    t.write("downloadedQuiz_12.json", quizFile("12", 2));
    t.write("downloadedQuiz_34.json", quizFile("34", 1));
    t.write("saveProgress.json", R"({"12_1":2})");
    cl::deleteDownloadedQuiz(t.store, "12");
    const QJsonArray list = t.load(cl::kDownloadedListFile).toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject().value("code").toString(), "34");
    EXPECT_FALSE(t.exists("downloadedQuiz_12.json"));
    EXPECT_TRUE(t.exists("downloadedQuiz_34.json"));
    EXPECT_EQ(t.load("saveProgress.json").toObject().value("12_1").toInt(), 2);
}

TEST(ChapterList, FittingSteps)
{
    // A text 10 units wide per unit of size.
    auto width = [](double s) { return 10 * s; };
    struct Case {
        double start;
        bool both;
        std::function<double(double)> measure;
        double fitted;
    };
    const Case cases[] = {
        {16, false, width, 14.08},                                      // 140.8 fits
        {16, false, [](double s) { return 20 * s; }, 14.08 - 3.5},      // 281.6 -> 211.6
        {16, true, [](double s) { return 20 * s; }, 14.08 - 3.5 - 1.5}, // then 185
        {16, false, [](double s) { return 100 * s; }, 14.08 - 5},       // at most 10 steps
        {16, true, [](double s) { return 100 * s; }, 14.08 - 10},       // and 10 more
    };
    for (const auto &c : cases)
        EXPECT_NEAR(cl::fitRowLabel(c.start, c.both, c.measure), c.fitted, 1e-9)
            << c.start << " " << c.both;
    // Top bar title: 12 steps of 0.5 while wider than 220; percentage: 10 while over 26.
    EXPECT_NEAR(cl::shrinkToFit(16, 0.5, 12, 220, [](double s) { return 20 * s; }), 11, 1e-9);
    EXPECT_NEAR(cl::shrinkToFit(12, 0.5, 10, 26, [](double s) { return 2.5 * s; }), 10, 1e-9);
}

TEST(ChapterList, StarPictureOfTheStyle)
{
    const struct {
        std::optional<double> type;
        const char *path;
    } cases[] = {{std::nullopt, ":/images/star1.png"},
                 {0, ":/images/star1.png"},
                 {3, ":/images/star7.png"},
                 {10, ":/images/star21.png"},
                 {1.5, ":/images/star1.png"},
                 {-1, ":/images/star1.png"}};
    for (const auto &c : cases)
        EXPECT_EQ(cl::starPicture(c.type), c.path) << c.type.value_or(-99);
}

} // namespace

TEST(ChapterList, CountsAreLaidOutLeftwardsByTheirWidths)
{
    const struct {
        double hearts, notes; ///< text widths; 0: not shown
        std::optional<double> heartText, noteText;
        double left;
    } cases[] = {
        {0, 0, {}, {}, 270},     {14, 0, 256, {}, 241}, // "x1": where a single digit always stood
        {26, 0, 244, {}, 229},                          // "x139"
        {0, 26, {}, 244, 229},   // a note count alone takes the heart count's place
        {26, 20, 244, 203, 188}, // "x139" and "x93": 6 units apart
    };
    for (const auto &c : cases) {
        const cl::CountLayout l = cl::layoutCounts(270, c.hearts, c.notes);
        const std::string label = std::to_string(c.hearts) + " " + std::to_string(c.notes);
        ASSERT_EQ(l.hearts.has_value(), c.heartText.has_value()) << label;
        ASSERT_EQ(l.notes.has_value(), c.noteText.has_value()) << label;
        if (l.hearts) {
            EXPECT_DOUBLE_EQ(l.hearts->textX, *c.heartText) << label;
            EXPECT_DOUBLE_EQ(l.hearts->iconX, *c.heartText - 8) << label;
            EXPECT_DOUBLE_EQ(l.hearts->areaWidth, std::max(40.0, 15 + c.hearts)) << label;
        }
        if (l.notes)
            EXPECT_DOUBLE_EQ(l.notes->textX, *c.noteText) << label;
        EXPECT_DOUBLE_EQ(l.left, c.left) << label;
    }
}
