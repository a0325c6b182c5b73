// The star store "saveProgress.json" and the heart store "pastExam.json": the rules of `add`,
// the heart toggle, and the counts the chapter list and its panels take from them.

#include "lib/savePastExam.h"
#include "lib/saveProgress.h"
#include "lib/store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace vastelo;

static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct StoresTest : ::testing::Test {
    QTemporaryDir dir;
    Store store{dir.path()};

    QString path(const QString &name) const { return dir.path() + '/' + name; }
    QByteArray bytes(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void put(const QString &name, const QByteArray &content) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QJsonObject stars() { return questionTable::load(store, saveProgress::kFileName); }
    QJsonObject hearts() { return questionTable::load(store, savePastExam::kFileName); }
};

std::vector<Question> questions(const QStringList &ids)
{
    std::vector<Question> list;
    for (const QString &id : ids)
        list.push_back(Question::fromJson(QJsonObject{{"N", id}, {"Q", "Q of " + id}}));
    return list;
}

QString describe(std::optional<int> stars, std::optional<double> change)
{
    return QString("stars %1, change %2")
        .arg(stars ? QString::number(*stars) : "none", change ? QString::number(*change) : "none");
}

} // namespace

TEST_F(StoresTest, AddAppliesTheStarRuleAndSavesForEveryNonZeroChange)
{
    struct Case {
        std::optional<int> before; // stars held, none for no key
        double change;
        int result;
        std::optional<int> after;
    };
    const Case cases[] = {
        {std::nullopt, +1, 1, 1},            // first right answer
        {std::nullopt, -1, 0, std::nullopt}, // wrong without stars: nothing to take
        {1, +1, 1, 2},
        {2, +1, 1, 3},
        {3, +1, 0, 3}, // a fourth right answer
        {1, -1, -1, std::nullopt},
        {2, -1, -2, std::nullopt},
        {3, -1, -3, std::nullopt},
    };
    for (const Case &c : cases) {
        const QString what = describe(c.before, c.change);
        QJsonObject table{{"other", 2}};
        if (c.before)
            table.insert("q1", *c.before);
        store.saveJsonTable(QJsonValue(table), saveProgress::kFileName);

        const saveProgress::StarRow row = saveProgress::add(store, "q1", c.change);

        EXPECT_EQ(row.change, c.result) << what.toStdString();
        EXPECT_EQ(row.stars, c.after.value_or(0)) << what.toStdString();
        EXPECT_EQ(row.grow, c.change > 0) << what.toStdString();
        const QJsonObject saved = stars();
        EXPECT_EQ(saved.contains("q1"), c.after.has_value()) << what.toStdString();
        if (c.after) {
            EXPECT_EQ(saved.value("q1").toInt(), *c.after) << what.toStdString();
        }
        EXPECT_EQ(saved.value("other").toInt(), 2) << what.toStdString();
    }
}

TEST_F(StoresTest, AddSavesTheFileAlsoWhenNothingChanged)
{
    // A wrong answer without stars changes nothing, and the file is written all the same.
    ASSERT_FALSE(QFile::exists(path(saveProgress::kFileName)));
    EXPECT_EQ(saveProgress::add(store, "q1", -1).change, 0);
    EXPECT_EQ(bytes(saveProgress::kFileName), QByteArray("{}"));

    // Three stars and a right answer: the file is rewritten in the store's own layout.
    put(saveProgress::kFileName, "{ \"q1\" : 3 }");
    EXPECT_EQ(saveProgress::add(store, "q1", +1).change, 0);
    EXPECT_EQ(bytes(saveProgress::kFileName), QByteArray("{\"q1\":3}"));
}

TEST_F(StoresTest, DrawingOnlyNeitherChangesNorSaves)
{
    const QByteArray written = "{ \"q1\" : 2 }"; // a layout the store would not write
    const std::optional<double> changes[] = {0.0, std::nullopt};
    for (const std::optional<double> &change : changes) {
        const std::string what = describe(2, change).toStdString();
        put(saveProgress::kFileName, written);
        const saveProgress::StarRow row = saveProgress::add(store, "q1", change);
        EXPECT_EQ(row.change, 0) << what;
        EXPECT_EQ(row.stars, 2) << what;
        EXPECT_FALSE(row.grow) << what;
        EXPECT_EQ(bytes(saveProgress::kFileName), written) << what;
    }
    // Without a file nothing is created either.
    QFile::remove(path(saveProgress::kFileName));
    EXPECT_EQ(saveProgress::add(store, "q1", 0.0).stars, 0);
    EXPECT_FALSE(QFile::exists(path(saveProgress::kFileName)));
}

TEST(SaveProgress, StarsOfReadsTheEntryOrZero)
{
    const QJsonObject table{{"one", 1}, {"three", 3}, {"text", "2"}};
    const std::pair<const char *, int> cases[] = {
        {"one", 1}, {"three", 3}, {"absent", 0}, {"text", 0}};
    for (const auto &[id, stars] : cases)
        EXPECT_EQ(saveProgress::starsOf(table, id), stars) << id;
}

TEST(SaveProgress, StarLimitKeepsWhatTheLaunchFilterKeeps)
{
    // "wrong" was answered wrongly last, so it has no entry, like "never".
    const QJsonObject table{{"s1", 1}, {"s2", 2}, {"s3", 3}};
    struct Case {
        const char *id;
        bool limit0, limit1, limit2;
    };
    const Case cases[] = {
        {"never", true, true, true},
        {"s1", false, true, true},
        {"s2", false, false, true},
        {"s3", false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(saveProgress::withinStarLimit(table, c.id, 0), c.limit0) << c.id;
        EXPECT_EQ(saveProgress::withinStarLimit(table, c.id, 1), c.limit1) << c.id;
        EXPECT_EQ(saveProgress::withinStarLimit(table, c.id, 2), c.limit2) << c.id;
    }
}

TEST(SaveProgress, CountsOfARow)
{
    struct Case {
        const char *name;
        QJsonObject table;
        QStringList ids;
        int sum, max, limit0, limit1, limit2;
    };
    const Case cases[] = {
        {"no stars", {}, {"a", "b"}, 0, 6, 2, 2, 2},
        {"mixed", {{"a", 1}, {"b", 3}, {"x", 2}}, {"a", "b", "c"}, 4, 9, 1, 2, 2},
        {"all at three", {{"a", 3}, {"b", 3}}, {"a", "b"}, 6, 6, 0, 0, 0},
        {"no questions", {{"a", 3}}, {}, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const std::vector<Question> list = questions(c.ids);
        EXPECT_EQ(saveProgress::sumStars(c.table, list), c.sum) << c.name;
        EXPECT_EQ(saveProgress::maxStars(list), c.max) << c.name;
        EXPECT_EQ(saveProgress::countWithinStarLimit(c.table, list, 0), c.limit0) << c.name;
        EXPECT_EQ(saveProgress::countWithinStarLimit(c.table, list, 1), c.limit1) << c.name;
        EXPECT_EQ(saveProgress::countWithinStarLimit(c.table, list, 2), c.limit2) << c.name;
    }
}

TEST_F(StoresTest, TablesLoadAsObjectsOnly)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"missing", {}},
        {"null", "null"},
        {"array", "[1,2]"},
        {"number", "3"},
    };
    for (const auto &[name, content] : cases) {
        QFile::remove(path("t.json"));
        if (!content.isEmpty())
            put("t.json", content);
        EXPECT_TRUE(questionTable::load(store, "t.json").isEmpty()) << name;
    }
    put("t.json", "{\"a\":1}");
    EXPECT_EQ(questionTable::load(store, "t.json"), (QJsonObject{{"a", 1}}));
}

TEST_F(StoresTest, RemoveQuestionsClearsOnlyTheRowsIds)
{
    store.saveJsonTable(QJsonValue(QJsonObject{{"a", 3}, {"b", 1}, {"other", 2}}), "t.json");
    questionTable::removeQuestions(store, "t.json", questions({"a", "b", "absent"}));
    EXPECT_EQ(questionTable::load(store, "t.json"), (QJsonObject{{"other", 2}}));

    // A reset on a missing file writes an empty object.
    questionTable::removeQuestions(store, "none.json", questions({"a"}));
    EXPECT_EQ(bytes("none.json"), QByteArray("{}"));
}

TEST(SavePastExam, HasHeartOnlyForTheValueOne)
{
    const QJsonObject table{{"one", 1}, {"zero", 0}, {"text", "1"}, {"two", 2}};
    const std::pair<const char *, bool> cases[] = {
        {"one", true}, {"zero", false}, {"text", false}, {"two", false}, {"absent", false}};
    for (const auto &[id, heart] : cases)
        EXPECT_EQ(savePastExam::hasHeart(table, id), heart) << id;
}

TEST_F(StoresTest, TappingTheHeartTogglesTheKey)
{
    store.saveJsonTable(QJsonValue(QJsonObject{{"other", 1}}), savePastExam::kFileName);

    EXPECT_TRUE(savePastExam::toggle(store, "q1")) << "first tap";
    EXPECT_EQ(hearts(), (QJsonObject{{"other", 1}, {"q1", 1}})) << "first tap";

    EXPECT_FALSE(savePastExam::toggle(store, "q1")) << "second tap";
    EXPECT_EQ(hearts(), (QJsonObject{{"other", 1}})) << "second tap";

    // A tap reads the file anew: a heart set elsewhere in between is taken away.
    savePastExam::setHeart(store, "q1");
    EXPECT_EQ(hearts().value("q1").toInt(), 1) << "set without the toggle";
    EXPECT_FALSE(savePastExam::toggle(store, "q1")) << "tap after setHeart";
}

TEST_F(StoresTest, HeartsOnMissingFile)
{
    EXPECT_TRUE(savePastExam::toggle(store, "q1"));
    EXPECT_EQ(hearts(), (QJsonObject{{"q1", 1}}));
    QFile::remove(path(savePastExam::kFileName));
    savePastExam::setHeart(store, "q2");
    EXPECT_EQ(hearts(), (QJsonObject{{"q2", 1}}));
}

TEST(SavePastExam, CountHeartsOfARow)
{
    const QJsonObject table{{"a", 1}, {"c", 1}, {"z", 1}, {"d", 0}};
    const std::pair<QStringList, int> cases[] = {
        {{}, 0}, {{"a"}, 1}, {{"a", "b", "c", "d"}, 2}, {{"b", "d"}, 0}};
    for (const auto &[ids, count] : cases)
        EXPECT_EQ(savePastExam::countHearts(table, questions(ids)), count)
            << ids.join(',').toStdString();
}
