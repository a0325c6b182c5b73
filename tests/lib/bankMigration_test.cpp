// The renaming of question ids after a book's chapters were re-cut: a documents folder as a
// user of the earlier chapters left it, started through the real app and through the store
// alone, with a stop or a failed write at every disk step of the renaming.

#include "harness/harness.h"
#include "harness/quizEditing.h"
#include "lib/bankMigration.h"
#include "lib/chapterList.h"
#include "lib/inputData.h"
#include "lib/store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vastelo;
using vastelo::test::Harness;
using Fault = storeDisk::Steps::Fault;
namespace bm = vastelo::bankMigration;
namespace cl = vastelo::chapterList;

namespace {

const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kBakery = QStringLiteral("烘焙食品");
const QString kMarker = QStringLiteral("idsRenamed07700");

using Files = std::vector<std::pair<QString, QByteArray>>;

// Two questions of the earlier bread chapter as a quiz left open in it holds them.
const QByteArray kDoughTemperature =
    R"({"Q":"直接法麵包攪拌完成後，理想的麵團溫度約為多少？","A":"18℃","B":"22℃",)"
    R"("C":"26~28℃","D":"35~38℃","R":"C","Z":"07700_2","N":"07700_2_1"})";
const QByteArray kToastMixing =
    R"({"Q":"製作吐司麵包時，麵團攪拌應達到哪一個階段？","A":"拾起階段","B":"擴展階段",)"
    R"("C":"完全擴展階段","D":"麵筋斷裂階段","R":"C","Z":"07700_2","N":"07700_2_3"})";

// What a user of the earlier chapters has: stars, hearts, notes (one hiding its question), an
// own explanation, a downloaded correction, a muted check, the book's star summary and a quiz
// left open at its second question in chapter 2, whose first answer was wrong. Keys of other
// books stand beside them.
Files oldUser()
{
    return {
        {"select0", kLevelC.toUtf8()},
        {"saveProgress.json", R"({"07700_1_5":2,"07700_7_8":1,"07700_5_2":3,"90010_1_1":3})"},
        {"pastExam.json", R"({"07700_3_1":1,"07700_6_2":1,"07700b_1_1":1})"},
        {"notebook.json", R"({"07700_2_1":"記得算水溫","07700_4_7":"（此題已隱藏）"})"},
        {"addDetailText.json", R"({"07700_5_2":{"Link":"3,600÷1.8＝2,000"}})"},
        {"downloadedQuestions.json", R"({"07700_7_11":{"R":"D"},"90006_3":{"R":"#"}})"},
        {"dontShowProblem.json", R"(["07700_1_07700_1_3","90010_1_90010_1_2"])"},
        {"07700_1_starCount.json",
         R"({"starCount":6,"allStarCount":282,"starCount07700_1":2,"allStarCount07700_1":42})"},
        {"select2.json", R"({"丙級檢定題庫烘焙食品":2,"乙級檢定題庫烘焙食品":5})"},
        {"continueQuiz.json",
         R"({"nowNum":2,"rightNum":0,"wrongNum":1,"addStar":0,"select0":"丙級檢定題庫",)"
         R"("select1":"烘焙食品","select2":"2.麵包製作","gameoverStarCount":0,)"
         R"("gameoverStarCountAll":39})"},
        {"continueQuizArray.json", "[" + kDoughTemperature + "," + kToastMixing + "]"},
        {"continueQuizSequence.json", "[[1,2,3,4],[1,2,3,4]]"},
        {"repliedOptions.json", "[1,null]"},
        {"wrongQuizArray.json", "[" + kDoughTemperature + "]"},
    };
}

QJsonValue json(const QByteArray &bytes)
{
    return QJsonDocument::fromJson("[" + bytes + "]").array().at(0);
}

QJsonValue fileIn(const QString &dir, const QString &name)
{
    QFile f(dir + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? json(f.readAll()) : QJsonValue(QJsonValue::Undefined);
}

void writeFiles(const QString &dir, const Files &files)
{
    for (const auto &[name, bytes] : files) {
        QFile f(dir + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
}

/// Every file of the folder by name, as bytes.
std::map<QString, QByteArray> snapshot(const QString &dir)
{
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files)) {
        QFile f(dir + u'/' + name);
        if (f.open(QIODevice::ReadOnly))
            files[name] = f.readAll();
    }
    return files;
}

/// The category table of the build, as the start-up makes it.
const std::vector<CategoryRecord> &categoryTable()
{
    static const std::vector<CategoryRecord> table = [] {
        QTemporaryDir scratch;
        Store store(scratch.path());
        Globals g;
        inputData::mainInfo(g, store, AppSettings{});
        return g.input_level0ccc;
    }();
    return table;
}

QString renamed(const QString &id)
{
    for (const auto &[from, to] : bm::renamings().front().ids) {
        if (from == id)
            return to;
    }
    return {};
}

/// The state of the renamed files, checked key by key against the user's old ones.
void expectRenamed(const QString &dir)
{
    EXPECT_EQ(fileIn(dir, "saveProgress.json").toObject(),
              (QJsonObject{
                  {"07700_2_105", 2}, {"07700_5_102", 1}, {"07700_4_102", 3}, {"90010_1_1", 3}}));
    EXPECT_EQ(fileIn(dir, "pastExam.json").toObject(),
              (QJsonObject{{"07700_1_102", 1}, {"07700_7_102", 1}, {"07700b_1_1", 1}}));
    EXPECT_EQ(fileIn(dir, "notebook.json").toObject(),
              (QJsonObject{{"07700_3_101", "記得算水溫"}, {"07700_5_105", "（此題已隱藏）"}}));
    EXPECT_EQ(fileIn(dir, "addDetailText.json").toObject(),
              (QJsonObject{{"07700_4_102", QJsonObject{{"Link", "3,600÷1.8＝2,000"}}}}));
    EXPECT_EQ(fileIn(dir, "downloadedQuestions.json").toObject(),
              (QJsonObject{{"07700_2_116", QJsonObject{{"R", "D"}}},
                           {"90006_3", QJsonObject{{"R", "#"}}}}));
    EXPECT_EQ(fileIn(dir, "dontShowProblem.json").toArray(),
              (QJsonArray{"07700_2_07700_2_103", "90010_1_90010_1_2"}));
    EXPECT_EQ(fileIn(dir, "select2.json").toObject(),
              (QJsonObject{{"丙級檢定題庫烘焙食品", 3}, {"乙級檢定題庫烘焙食品", 5}}))
        << "the bread chapter's questions went to 3.產品製作";
    for (const char *list : {"continueQuizArray.json", "wrongQuizArray.json"}) {
        const QJsonArray records = fileIn(dir, list).toArray();
        ASSERT_FALSE(records.isEmpty()) << list;
        const QJsonObject first = records.at(0).toObject();
        EXPECT_EQ(first.value("N").toString(), "07700_3_101") << list;
        EXPECT_EQ(first.value("Z").toString(), "07700_3") << list;
        EXPECT_EQ(first.value("Q").toString(), "直接法麵包攪拌完成後，理想的麵團溫度約為多少？")
            << "the record keeps its text: " << list;
    }
    EXPECT_EQ(fileIn(dir, "continueQuizArray.json").toArray().at(1).toObject().value("N"),
              "07700_3_103");
    // The summary now counts the book's chapters by work item.
    const QJsonObject summary = fileIn(dir, "07700_1_starCount.json").toObject();
    // The common chapters belong to the book too: 90010_1_1 adds its three stars.
    EXPECT_EQ(summary.value("starCount").toInt(), 9);
    EXPECT_EQ(summary.value("starCount90010_1").toInt(), 3);
    EXPECT_EQ(summary.value("starCount07700_2").toInt(), 2);
    EXPECT_EQ(summary.value("starCount07700_4").toInt(), 3);
    EXPECT_EQ(summary.value("starCount07700_5").toInt(), 1);
    EXPECT_EQ(summary.value("starCount07700_1").toInt(), 0);
    EXPECT_TRUE(summary.contains("allStarCount07700_7"));
}

TEST(BankMigration, TheTableMovesEveryOldQuestionToANewIdOfItsOwn)
{
    const bm::Renaming &r = bm::renamings().front();
    EXPECT_EQ(r.category, kLevelC);
    EXPECT_EQ(r.book, kBakery);
    QSet<QString> from, to;
    for (const auto &[a, b] : r.ids) {
        from.insert(a);
        to.insert(b);
    }
    EXPECT_EQ(from.size(), qsizetype(r.ids.size())) << "an old id listed twice";
    EXPECT_EQ(to.size(), qsizetype(r.ids.size())) << "two old ids onto one new id";
    EXPECT_FALSE(from.intersects(to)) << "a new id that was an old one could be renamed again";

    // Every new id is a question of the bank, and the bank's other questions are new ones.
    QSet<QString> bank;
    for (const Question &q : inputData::bank(QStringLiteral("07700")))
        bank.insert(q.N);
    for (const QString &id : to)
        EXPECT_TRUE(bank.contains(id)) << id.toStdString();
    EXPECT_TRUE((bank & from).isEmpty()) << "the bank still uses an old id";

    // A question of each earlier chapter, found by its text under its new id.
    struct Case {
        const char *oldId, *question;
    };
    const Case cases[] = {
        {"07700_1_1", "製作吐司麵包，最適合使用下列哪一種麵粉？"},
        {"07700_2_3", "製作吐司麵包時，麵團攪拌應達到哪一個階段？"},
        {"07700_2_12", "以麵粉、水、鹽、酵母為主要原料的法國麵包，屬於下列哪一類麵包？"},
        {"07700_3_1", "海綿蛋糕屬於下列哪一類蛋糕？"},
        {"07700_4_7", "餅乾儲存中變軟而失去脆度，主要原因為何？"},
        {"07700_5_15", "麵粉用量1,000 g，配方總百分比為175%，請計算麵團總重量。"},
        {"07700_6_12", "冷凍麵團的儲存溫度，應在多少以下？"},
        {"07700_7_14", "（本題刪題）麵包冷卻時最適合的環境為下列何者？"},
    };
    for (const Case &c : cases) {
        const QString id = renamed(QString::fromUtf8(c.oldId));
        ASSERT_FALSE(id.isEmpty()) << c.oldId;
        const auto &questions = inputData::bank(QStringLiteral("07700"));
        const auto q = std::find_if(questions.begin(), questions.end(),
                                    [&](const Question &x) { return x.N == id; });
        ASSERT_NE(q, questions.end()) << c.oldId;
        EXPECT_EQ(q->Q, QString::fromUtf8(c.question)) << c.oldId;
        EXPECT_EQ(q->Z + u'_' + id.section(u'_', -1), id) << "Z follows the id: " << c.oldId;
    }
}

// The whole road: an old user's folder, the real app started on it, the chapter list and the
// quiz left open, then starts that find nothing more to do.
TEST(BankMigration, AnOldUsersRecordsFollowTheirQuestionsThroughTheApp)
{
    QTemporaryDir dir;
    writeFiles(dir.path(), oldUser());
    {
        Harness::Options o;
        o.documentsDir = dir.path();
        Harness h(o);
        h.advance(400);
        expectRenamed(dir.path());
        EXPECT_EQ(h.readDocument(kMarker), "1");
        EXPECT_EQ(fileIn(dir.path(), "continueQuiz.json").toObject().value("nowNum"), 2);

        // The chapter list counts the moved stars in their new chapters.
        vastelo::test::openChapterList(h, kLevelC, kBakery);
        ASSERT_EQ(h.currentScene(), "level1");
        const QJsonObject summary = fileIn(dir.path(), "07700_1_starCount.json").toObject();
        EXPECT_EQ(summary.value("starCount").toInt(), 9);
        EXPECT_EQ(summary.value("starCount07700_4").toInt(), 3);
        EXPECT_EQ(summary.value("starCount07700_2").toInt(), 2);
        const int calc = summary.value("allStarCount07700_4").toInt();
        ASSERT_GT(calc, 0);
        EXPECT_TRUE(h.find(QString::number(300 / calc) + "%"))
            << h.visibleTexts().join(' ').toStdString();

        // The quiz left open resumes at its second question and books it under the new id.
        ASSERT_TRUE(h.tap(QStringLiteral("繼 續 測 驗")));
        h.advance(300);
        ASSERT_EQ(h.currentScene(), "quiz");
        EXPECT_TRUE(h.find(QStringLiteral("製作吐司麵包時，麵團攪拌應達到哪一個階段？")))
            << h.visibleTexts().join(' ').toStdString();
        ASSERT_TRUE(h.tap(QStringLiteral("optionC")));
        h.advance(100);
        const QJsonObject stars = fileIn(dir.path(), "saveProgress.json").toObject();
        EXPECT_EQ(stars.value("07700_3_103").toInt(), 1);
        EXPECT_FALSE(stars.contains("07700_2_3"));
    }
    // A second start, and one after the marker was lost, change nothing.
    const auto before = snapshot(dir.path());
    for (const bool loseMarker : {false, true}) {
        SCOPED_TRACE(loseMarker ? "marker lost" : "second start");
        if (loseMarker)
            QFile::remove(dir.path() + u'/' + kMarker);
        Harness::Options o;
        o.documentsDir = dir.path();
        Harness h(o);
        h.advance(400);
        auto after = snapshot(dir.path());
        for (const char *key : {"sumUsedTime", "openTimes", "level0YYYYY"})
            after[key] = before.count(key) ? before.at(key) : QByteArray();
        for (const auto &[name, bytes] : before) {
            if (after.count(name))
                EXPECT_EQ(after.at(name), bytes) << name.toStdString();
        }
        EXPECT_EQ(h.readDocument(kMarker), "1");
    }
}

// The book as an old user meets it after the update: its work items in order, each with enough
// questions, and the moved records counted in them; on a phone in light mode and on the desktop
// in dark mode.
TEST(BankMigration, TheBakeryBookShowsItsWorkItemsWithTheMovedRecords)
{
    const QStringList workItems = {"1.產品分類", "2.原料之選用", "3.產品製作",      "4.烘焙計算",
                                   "5.包裝",     "6.品質管制",   "7.器具設備之認識"};
    const struct {
        const char *name;
        platform::Profile profile;
        bool dark;
    } cases[] = {{"bankMigration_bakery_android_light", platform::Profile::Android, false},
                 {"bankMigration_bakery_win_dark", platform::Profile::Win, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Harness::Options o;
        o.profile = c.profile;
        o.files = oldUser();
        if (c.dark)
            o.files.emplace_back("page07_mode11", "0.95");
        Harness h(o);
        h.advance(400);
        vastelo::test::openChapterList(h, kLevelC, kBakery);
        ASSERT_EQ(h.currentScene(), "level1");
        for (const QString &title : workItems)
            EXPECT_TRUE(h.find(title)) << title.toStdString();
        Globals copy = h.app().globals();
        copy.select0 = kLevelC;
        copy.select1 = kBakery;
        QuestionsByChapter byChapter = inputData::examinationQuestions(copy);
        const auto chapters =
            cl::bookChapters(h.app().globals().input_level0ccc, kLevelC, kBakery, byChapter);
        ASSERT_GE(chapters.size(), std::size_t(workItems.size()));
        for (qsizetype i = 0; i < workItems.size(); ++i) {
            EXPECT_EQ(chapters[i].record.A, workItems[i]);
            EXPECT_GE(chapters[i].questions.size(), 10u) << workItems[i].toStdString();
        }
        // Chapter 2 holds the two stars and chapter 4 the three of the earlier chapters 1 and 5.
        const auto figures = cl::rowFigures(chapters, cl::RecordTables::load(h.app().store()));
        EXPECT_EQ(figures[2].stars, 2);
        EXPECT_EQ(figures[4].stars, 3);
        EXPECT_EQ(figures[5].stars, 1);
        EXPECT_EQ(figures[1].hearts, 1) << "the sponge cake's heart, now in 1.產品分類";
        EXPECT_EQ(figures[3].notes, 1) << "the note on the dough temperature";
        // The desktop's proofreading notes on the common chapters, closed to see the list.
        for (int i = 0; i < 20 && !h.alerts().isEmpty(); ++i)
            h.pressAlertButton(QStringLiteral("OK"));
        EXPECT_TRUE(h.alerts().isEmpty());
        EXPECT_FALSE(h.screenshot(QString::fromLatin1(c.name)).isEmpty());
    }
}

TEST(BankMigration, AFreshFolderGetsTheMarkerAndNothingElse)
{
    QTemporaryDir dir;
    Store store(dir.path());
    bm::run(store, categoryTable());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{kMarker});
    const qint64 steps = store.diskSteps();
    bm::run(store, categoryTable());
    EXPECT_EQ(store.diskSteps(), steps) << "a start with nothing to do writes nothing";
}

// Cases a folder may hold beside the plain ones: each is renamed on its own folder.
TEST(BankMigration, UnusualFilesAreRenamedSoundly)
{
    struct Case {
        const char *what;
        Files files;
        const char *file;
        QJsonValue expected;
    };
    // Beside records under old ids, which show the folder is one of the earlier chapters.
    const std::pair<QString, QByteArray> oldStars = {"saveProgress.json", R"({"07700_1_1":1})"};
    const std::pair<QString, QByteArray> newStars = {"saveProgress.json", R"({"07700_2_101":1})"};
    const Case cases[] = {
        {"an entry under the new id is the newer one and wins",
         {{"saveProgress.json", R"({"07700_1_1":3,"07700_2_101":1})"}},
         "saveProgress.json",
         QJsonObject{{"07700_2_101", 1}}},
        {"a muted key already renamed is not listed twice",
         {{"dontShowProblem.json", R"(["07700_1_07700_1_3","07700_2_07700_2_103"])"}},
         "dontShowProblem.json",
         QJsonArray{"07700_2_07700_2_103"}},
        {"a shared explanation's source is renamed with its question",
         {{"continueQuizArray.json", R"([{"N":"07700_6_1","Z":"07700_6","From":"07700_6_2"}])"}},
         "continueQuizArray.json",
         QJsonArray{QJsonObject{{"N", "07700_7_101"}, {"Z", "07700_7"}, {"From", "07700_7_102"}}}},
        {"the whole-book row stays the whole-book row",
         {oldStars, {"select2.json", R"({"丙級檢定題庫烘焙食品":0})"}},
         "select2.json",
         QJsonObject{{"丙級檢定題庫烘焙食品", 0}}},
        {"the bread chapter's row goes where its questions went",
         {oldStars, {"select2.json", R"({"丙級檢定題庫烘焙食品":2})"}},
         "select2.json",
         QJsonObject{{"丙級檢定題庫烘焙食品", 3}}},
        {"the quality chapter's row goes where most of its questions went",
         {oldStars, {"select2.json", R"({"丙級檢定題庫烘焙食品":7})"}},
         "select2.json",
         QJsonObject{{"丙級檢定題庫烘焙食品", 6}}},
        {"a row past the old chapters names none",
         {oldStars, {"select2.json", R"({"丙級檢定題庫烘焙食品":12})"}},
         "select2.json",
         QJsonObject{{"丙級檢定題庫烘焙食品", 0}}},
        {"a folder of new ids that lost its marker keeps its row",
         {newStars, {"select2.json", R"({"丙級檢定題庫烘焙食品":2})"}},
         "select2.json",
         QJsonObject{{"丙級檢定題庫烘焙食品", 2}}},
        {"the desktop's resume of a quiz in the book is dropped",
         {oldStars,
          {"select0", kLevelC.toUtf8()},
          {"LLLLL.json", R"({"select11":1,"select1":"烘焙食品","select2":2,"nowNum":5})"}},
         "LLLLL.json",
         QJsonObject{}},
        {"the desktop's resume in a folder of new ids stays",
         {newStars,
          {"select0", kLevelC.toUtf8()},
          {"LLLLL.json", R"({"select11":1,"select1":"烘焙食品","select2":2,"nowNum":5})"}},
         "LLLLL.json",
         QJsonObject{{"select11", 1}, {"select1", "烘焙食品"}, {"select2", 2}, {"nowNum", 5}}},
        {"the desktop's resume of the level B book stays",
         {oldStars,
          {"select0", "乙級檢定題庫"},
          {"LLLLL.json", R"({"select11":0,"select1":"烘焙食品","select2":2,"nowNum":5})"}},
         "LLLLL.json",
         QJsonObject{{"select11", 0}, {"select1", "烘焙食品"}, {"select2", 2}, {"nowNum", 5}}},
        {"a chapter's own quiz ids look alike but are no bank ids",
         {{"pastExam.json", R"({"07700_1_1x":1,"myQuiz_07700_1_1":1})"}},
         "pastExam.json",
         QJsonObject{{"07700_1_1x", 1}, {"myQuiz_07700_1_1", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        writeFiles(dir.path(), c.files);
        Store store(dir.path());
        bm::run(store, categoryTable());
        EXPECT_EQ(fileIn(dir.path(), QString::fromUtf8(c.file)), c.expected);
    }

    // A damaged star store is kept aside, never overwritten, and the rest is still renamed.
    QTemporaryDir dir;
    writeFiles(dir.path(), {{"saveProgress.json", R"({"07700_1_1":3,)"},
                            {"pastExam.json", R"({"07700_1_1":1})"}});
    Store store(dir.path());
    bm::run(store, categoryTable());
    EXPECT_EQ(QDir(dir.path()).entryList({"saveProgress.json.corrupt-*"}).size(), 1);
    EXPECT_EQ(fileIn(dir.path(), "pastExam.json").toObject(), (QJsonObject{{"07700_2_101", 1}}));
}

// A stop (as a kill) or a failed write (as a full disk) after each disk step of the renaming:
// the folder, opened again, holds either every old file with no marker, or every renamed file
// with the marker; a later start then completes what did not happen.
TEST(BankMigration, AStopOrAFailedWriteAtAnyStepLeavesAllOrNothing)
{
    const Files old = oldUser();
    int steps = 0;
    {
        QTemporaryDir dir;
        writeFiles(dir.path(), old);
        Store store(dir.path());
        const qint64 start = store.diskSteps();
        bm::run(store, categoryTable());
        steps = int(store.diskSteps() - start);
        expectRenamed(dir.path());
    }
    ASSERT_GE(steps, 10) << "one journal, its sync, a rename per file and the removal";
    for (const Fault fault : {Fault::Halt, Fault::Fail}) {
        int renamedCount = 0;
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE((fault == Fault::Halt ? "stopped" : "failed") + std::string(" at step ") +
                         std::to_string(n) + " of " + std::to_string(steps));
            QTemporaryDir dir;
            writeFiles(dir.path(), old);
            const auto original = snapshot(dir.path());
            {
                Store store(dir.path());
                store.setFault(fault, n);
                bm::run(store, categoryTable());
            }
            Store reopened(dir.path());
            EXPECT_NE(reopened.recovery(), Store::Recovery::Discarded);
            const auto now = snapshot(dir.path());
            if (now.count(kMarker) && now.at(kMarker) == "1") {
                ++renamedCount;
                expectRenamed(dir.path());
            } else {
                for (const auto &[name, bytes] : original)
                    EXPECT_EQ(now.count(name) ? now.at(name) : "(gone)", bytes)
                        << name.toStdString();
            }
            EXPECT_TRUE(QDir(dir.path()).entryList({"*" + Store::temporarySuffix()}).isEmpty());
            bm::run(reopened, categoryTable());
            expectRenamed(dir.path());
        }
        if (fault == Fault::Halt)
            EXPECT_GT(renamedCount, 0) << "no stop fell between the journal and the files";
        EXPECT_LT(renamedCount, steps) << "no fault fell before the journal was whole";
    }
}

} // namespace
