// The scoring rules and the statistics file, on a store in a temporary documents directory.

#include "lib/scoring.h"
#include "lib/store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vastelo;

// Lets failures print texts readably.
static std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << '"' << s.toStdString() << '"';
}

namespace {

QJsonValue parse(const char *json)
{
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray("[") + json + "]");
    EXPECT_TRUE(d.isArray()) << json;
    return d.array().at(0);
}

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

struct StatisticsTest : ::testing::Test {
    QTemporaryDir dir;
    Store store{dir.path()};
    QString select0 = QStringLiteral("丙級檢定題庫");
    QString select1 = QStringLiteral("烘焙食品");

    std::string file()
    {
        const auto v = store.loadJsonTable("statistics.json");
        return v ? encodeJson(*v).toStdString() : "<missing>";
    }
    std::vector<QString> names(const QString &book)
    {
        std::vector<QString> out;
        for (const StatisticsResult &r : loadResults(store, select0, book))
            out.push_back(r.n);
        return out;
    }
};

TEST(RightShare, PercentRoundedUp)
{
    const struct {
        int right, wrong;
        int share;
    } cases[] = {
        {0, 0, 0},  {0, 5, 0},   {17, 3, 85},  {10, 0, 100},  {100, 1, 100}, {99, 1, 99},
        {2, 1, 67}, {1, 0, 100}, {1, 2, 34},   {1, 1, 50},    {3, 1, 75},    {1, 3, 25},
        {1, 99, 1}, {1, 999, 1}, {84, 16, 84}, {999, 1, 100}, {197, 3, 99},  {199, 2, 100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rightShare(c.right, c.wrong), c.share)
            << c.right << " right, " << c.wrong << " wrong";
}

TEST(Praise, ByScore)
{
    const struct {
        int score;
        const char *word;
    } cases[] = {
        {100, "太棒了！"},  {99, "不錯喔！"},   {85, "不錯喔！"},
        {84, "繼續加油！"}, {67, "繼續加油！"}, {0, "繼續加油！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(praise(c.score), QString::fromUtf8(c.word)) << c.score;
}

TEST(Praise, OfTheScoresOfFinishedQuizzes)
{
    const struct {
        int right, wrong;
        const char *word;
    } cases[] = {
        {17, 3, "不錯喔！"}, {10, 0, "太棒了！"},  {100, 1, "太棒了！"},
        {99, 1, "不錯喔！"}, {2, 1, "繼續加油！"}, {0, 0, "繼續加油！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(praise(rightShare(c.right, c.wrong)), QString::fromUtf8(c.word))
            << c.right << " right, " << c.wrong << " wrong";
}

TEST(TimeTakenText, MinutesAndTwoDigitSeconds)
{
    const struct {
        qint64 now, start;
        const char *text;
    } cases[] = {
        {1007, 1000, "0:07"}, {1000, 1000, "0:00"}, {1059, 1000, "0:59"}, {1060, 1000, "1:00"},
        {750, 0, "12:30"},    {4502, 0, "75:02"},   {36000, 0, "600:00"}, {999, 1000, "0:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timeTakenText(c.now, c.start), QString::fromLatin1(c.text))
            << "now " << c.now << " start " << c.start;
}

TEST(StatisticsTimeText, YearMonthDayHourMinuteWithLeadingZeros)
{
    const struct {
        QDateTime when;
        const char *text;
    } cases[] = {
        {at(2024, 3, 5, 9, 7), "2024-03-05 09:07"},
        {at(2024, 12, 31, 23, 59, 59), "2024-12-31 23:59"},
        {at(2025, 1, 1, 0, 0), "2025-01-01 00:00"},
        {at(2023, 10, 10, 13, 5), "2023-10-10 13:05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(statisticsTimeText(c.when), QString::fromLatin1(c.text)) << c.text;
}

TEST(StatisticsResult, ReadsFieldsByType)
{
    const struct {
        const char *json;
        StatisticsResult result;
    } cases[] = {
        {R"({"n":"1.烘焙概論","w":3,"r":17,"t":"2024-03-05 09:07"})",
         {QStringLiteral("1.烘焙概論"), 3, 17, QStringLiteral("2024-03-05 09:07")}},
        {R"({"n":"隨機試題","w":0,"r":1,"t":"x"})",
         {QStringLiteral("隨機試題"), 0, 1, QStringLiteral("x")}},
        {R"({"n":5,"w":"3","r":null})", {}},
        {R"({})", {}},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(StatisticsResult::fromJson(parse(c.json).toObject()) == c.result) << c.json;
}

TEST_F(StatisticsTest, RecordsNewestFirstInTheFileFormat)
{
    EXPECT_TRUE(recordResult(store, select0, select1, QStringLiteral("1.烘焙概論"), 17, 3,
                             at(2024, 3, 5, 9, 7)));
    EXPECT_EQ(file(), R"({"丙級檢定題庫_烘焙食品":)"
                      R"([{"n":"1.烘焙概論","r":17,"t":"2024-03-05 09:07","w":3}]})");
    EXPECT_TRUE(recordResult(store, select0, select1, QStringLiteral("隨機試題"), 1, 0,
                             at(2024, 3, 6, 21, 30)));
    const std::vector<StatisticsResult> results = loadResults(store, select0, select1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0] == (StatisticsResult{QStringLiteral("隨機試題"), 0, 1,
                                                QStringLiteral("2024-03-06 21:30")}));
    EXPECT_TRUE(results[1] == (StatisticsResult{QStringLiteral("1.烘焙概論"), 3, 17,
                                                QStringLiteral("2024-03-05 09:07")}));
}

TEST_F(StatisticsTest, NothingAnsweredRecordsNothing)
{
    EXPECT_FALSE(recordResult(store, select0, select1, QStringLiteral("1.烘焙概論"), 0, 0,
                              at(2024, 3, 5, 9, 7)));
    EXPECT_EQ(file(), "<missing>");
    EXPECT_TRUE(loadResults(store, select0, select1).empty());
}

TEST_F(StatisticsTest, KeepsTheNewestThirtyPerBook)
{
    const struct {
        int recorded;
        int kept;
        int newest; ///< the quiz whose result comes first, counted from 1
        int oldest; ///< the quiz whose result comes last
    } cases[] = {
        {1, 1, 1, 1}, {29, 29, 29, 1}, {30, 30, 30, 1}, {31, 30, 31, 2}, {45, 30, 45, 16},
    };
    auto name = [](int i) { return QStringLiteral("第%1次").arg(i); };
    for (const auto &c : cases) {
        QTemporaryDir fresh;
        Store s{fresh.path()};
        recordResult(s, select0, QStringLiteral("其他書"), QStringLiteral("別的"), 1, 1,
                     at(2024, 1, 1, 8, 0));
        for (int i = 1; i <= c.recorded; ++i)
            recordResult(s, select0, select1, name(i), i, 1, at(2024, 1, 1, 8, 0).addSecs(60 * i));
        const std::vector<StatisticsResult> results = loadResults(s, select0, select1);
        ASSERT_EQ(int(results.size()), c.kept) << c.recorded << " recorded";
        EXPECT_EQ(results.front().n, name(c.newest)) << c.recorded << " recorded";
        EXPECT_EQ(results.back().n, name(c.oldest)) << c.recorded << " recorded";
        EXPECT_EQ(loadResults(s, select0, QStringLiteral("其他書")).size(), 1u)
            << c.recorded << " recorded";
    }
}

TEST_F(StatisticsTest, ReviewOfWrongAnswersRecordsASecondResultUnderTheSameName)
{
    recordResult(store, select0, select1, QStringLiteral("2.原料"), 7, 3, at(2024, 5, 1, 10, 0));
    recordResult(store, select0, select1, QStringLiteral("2.原料"), 2, 1, at(2024, 5, 1, 10, 4));
    const std::vector<StatisticsResult> results = loadResults(store, select0, select1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].r, 2);
    EXPECT_EQ(results[1].r, 7);
    EXPECT_EQ(results[0].n, results[1].n);
}

TEST_F(StatisticsTest, RecordingKeepsOtherBooksAndUnknownFields)
{
    store.saveJsonTable(
        parse(R"({"乙級檢定題庫_烘焙食品":[{"n":"a","w":1,"r":2,"t":"x","k":1}],)"
              R"("丙級檢定題庫_烘焙食品":[{"n":"舊","w":0,"r":1,"t":"y","k":2}]})"),
        "statistics.json");
    recordResult(store, select0, select1, QStringLiteral("新"), 3, 0, at(2024, 3, 5, 9, 7));
    EXPECT_EQ(file(), R"({"丙級檢定題庫_烘焙食品":)"
                      R"([{"n":"新","r":3,"t":"2024-03-05 09:07","w":0},)"
                      R"({"k":2,"n":"舊","r":1,"t":"y","w":0}],)"
                      R"("乙級檢定題庫_烘焙食品":)"
                      R"([{"k":1,"n":"a","r":2,"t":"x","w":1}]})");
}

TEST_F(StatisticsTest, UnusableContentStartsAfresh)
{
    const char *recorded = R"([{"n":"新","r":1,"t":"2024-03-05 09:07","w":0}])";
    const struct {
        const char *stored;
        const char *othersBefore; ///< what stays of the stored table, ahead of the book
    } cases[] = {
        {R"([1,2])", ""},
        {R"("text")", ""},
        {R"({"丙級檢定題庫_烘焙食品":5,"x_y":[]})", R"("x_y":[],)"},
    };
    for (const auto &c : cases) {
        store.saveJsonTable(parse(c.stored), "statistics.json");
        EXPECT_TRUE(loadResults(store, select0, select1).empty()) << c.stored;
        recordResult(store, select0, select1, QStringLiteral("新"), 1, 0, at(2024, 3, 5, 9, 7));
        std::string expected = std::string("{") + c.othersBefore;
        expected += std::string(R"("丙級檢定題庫_烘焙食品":)") + recorded + "}";
        EXPECT_EQ(file(), expected) << c.stored;
    }
}

TEST_F(StatisticsTest, LoadingSkipsEntriesThatAreNoResults)
{
    store.saveJsonTable(parse(R"({"丙級檢定題庫_烘焙食品":)"
                              R"([{"n":"a","w":1,"r":2,"t":"x"},7,)"
                              R"(null,{"n":"b","w":0,"r":1,"t":"y"}]})"),
                        "statistics.json");
    EXPECT_EQ(names(select1), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(StatisticsTest, ClearingRemovesOnlyTheCurrentBook)
{
    const struct {
        const char *stored; ///< nullptr: no file
        const char *after;
    } cases[] = {
        {R"({"丙級檢定題庫_烘焙食品":[{"n":"a","w":1,"r":2,"t":"x"}],)"
         R"("丙級檢定題庫_烘焙食品2":[{"n":"b","w":0,"r":1,"t":"y"}],)"
         R"("乙級檢定題庫_烘焙食品":[{"n":"c","w":0,"r":1,"t":"z"}]})",
         R"({"丙級檢定題庫_烘焙食品2":[{"n":"b","r":1,"t":"y","w":0}],)"
         R"("乙級檢定題庫_烘焙食品":[{"n":"c","r":1,"t":"z","w":0}]})"},
        {R"({"丙級檢定題庫_烘焙食品":[]})", "{}"},
        {R"({"x_y":[]})", R"({"x_y":[]})"},
        {nullptr, "{}"},
    };
    for (const auto &c : cases) {
        store.saveJsonTable(c.stored ? std::optional<QJsonValue>(parse(c.stored)) : std::nullopt,
                            "statistics.json");
        clearResults(store, select0, select1);
        const char *label = c.stored ? c.stored : "no file";
        EXPECT_EQ(file(), c.after) << label;
        EXPECT_TRUE(loadResults(store, select0, select1).empty()) << label;
    }
}

TEST(StatisticsKey, CategoryUnderscoreBook)
{
    EXPECT_EQ(statisticsKey(QStringLiteral("丙級檢定題庫"), QStringLiteral("烘焙食品")),
              QStringLiteral("丙級檢定題庫_烘焙食品"));
    EXPECT_EQ(statisticsKey(QStringLiteral("自訂題庫"), QStringLiteral("我製作的試題")),
              QStringLiteral("自訂題庫_我製作的試題"));
}

} // namespace
