#include "bank/bankPack.h"
#include "lib/inputData.h"
#include "lib/store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace vastelo;

namespace {

struct ProfileTest : ::testing::Test {
    QTemporaryDir dir;
    Store store{dir.path()};
    AppSettings settings;
    Globals g;
    void SetUp() override
    {
        // Settings the user had changed: the profile resets them, which a fresh store (where
        // a missing key reads "0" anyway) could not show.
        store.writeKeyFile("setting_selectRange", 1);
        store.writeKeyFile("setting_random_answer", 1);
        inputData::mainInfo(g, store, settings);
    }
    QuestionsByChapter book(const QString &category, const QString &title)
    {
        g.select0 = category;
        g.select1 = title;
        return inputData::examinationQuestions(g);
    }
};

TEST_F(ProfileTest, MainInfoSetsTheProfileAndResetsTheQuizSettings)
{
    EXPECT_TRUE(g.categoryMenuMode);
    EXPECT_EQ(g.input_titleText, (QStringList{"丙級檢定題庫", "乙級檢定題庫", "四技二專統測"}));
    EXPECT_EQ(g.input_appTitle, "Vastelo題庫");
    EXPECT_EQ(g.dataVersion, "1.5");
    EXPECT_TRUE(g.noAdd_N);
    EXPECT_EQ(store.readKeyFile("setting_selectRange"), "0");
    EXPECT_EQ(store.readKeyFile("setting_random_answer"), "0");
    ASSERT_FALSE(g.input_level0ccc.empty());
    const CategoryRecord &first = g.input_level0ccc.front();
    EXPECT_EQ(first.A, "食品共同1.食品安全衛生");
    EXPECT_EQ(first.B, "丙級檢定題庫");
    EXPECT_EQ(first.C, "共同科目");
    EXPECT_EQ(first.P, "90010_1");
    EXPECT_EQ(first.Title, first.A);
    // The next row leaves C empty in the table and belongs to the same book.
    EXPECT_EQ(g.input_level0ccc[1].C, "共同科目");
    for (const CategoryRecord &r : g.input_level0ccc) {
        EXPECT_FALSE(r.C.isEmpty()) << r.A.toStdString();
        EXPECT_EQ(r.Title, r.A);
    }
}

TEST_F(ProfileTest, TradeBookGetsItsBankAndBothCommonBanks)
{
    const QuestionsByChapter m = book("丙級檢定題庫", "烘焙食品");
    EXPECT_TRUE(m.count("07700_1"));
    EXPECT_TRUE(m.count("90010_1"));
    EXPECT_TRUE(m.count("90006"));
    EXPECT_FALSE(m.count("09200_1")); // another trade
    for (const auto &[code, list] : m) {
        for (const Question &q : list) {
            if (!code.startsWith("catering") && !code.startsWith("food"))
                EXPECT_EQ(q.Z, code);
        }
    }
}

TEST_F(ProfileTest, HotelRoomsHasNoFoodHygieneBank)
{
    const QuestionsByChapter m = book("丙級檢定題庫", "旅館客房服務");
    EXPECT_TRUE(m.count("21600_1"));
    EXPECT_TRUE(m.count("90006"));
    EXPECT_FALSE(m.count("90010_1"));
    EXPECT_FALSE(m.count("90010_2"));
}

TEST_F(ProfileTest, DeletedQuestionsAreDroppedFromTradeBanksOnly)
{
    const QuestionsByChapter m = book("丙級檢定題庫", "旅館客房服務");
    int entranceDeleted = 0;
    for (const auto &[code, list] : m) {
        for (const Question &q : list) {
            if (q.Q.contains("本題刪題")) {
                EXPECT_TRUE(inputData::entranceKeys().contains(code)) << q.N.toStdString();
                ++entranceDeleted;
            }
        }
    }
    EXPECT_GE(entranceDeleted, 1); // kept in the entrance-exam papers
    // And the trade bank does hold one, so the filter was exercised.
    bool inBank = false;
    for (const Question &q : inputData::loadBank("21600"))
        inBank = inBank || q.Q.contains("本題刪題");
    EXPECT_TRUE(inBank);
}

TEST_F(ProfileTest, SelectionWithoutTradeBankGivesCommonAndEntranceChaptersOnly)
{
    const QuestionsByChapter m = book("四技二專統測", "餐旅群專業(一)");
    std::set<QString> trades;
    for (const auto &[code, list] : m) {
        if (!code.startsWith("9") && !inputData::entranceKeys().contains(code))
            trades.insert(code);
    }
    EXPECT_TRUE(trades.empty());
    EXPECT_EQ(inputData::entranceKeys().size(), 28);
    for (const QString &key : inputData::entranceKeys())
        EXPECT_TRUE(m.count(key)) << key.toStdString();
}

TEST_F(ProfileTest, EntranceIdentifiersArePrefixedOncePerCallAndCallsAreIndependent)
{
    QuestionsByChapter a = book("丙級檢定題庫", "烘焙食品");
    const QuestionsByChapter b = book("丙級檢定題庫", "烘焙食品");
    const auto &paper = a.at("catering4y1_105");
    ASSERT_FALSE(paper.empty());
    EXPECT_EQ(paper.front().N, "catering4y1_105_1");
    EXPECT_EQ(b.at("catering4y1_105").front().N, "catering4y1_105_1");
    a.at("07700_1").clear();
    EXPECT_FALSE(b.at("07700_1").empty());
}

TEST(QuestionUpdateDue, ByProfileAndClock)
{
    struct Case {
        qint64 now;
        std::optional<double> last;
        bool desktop;
        bool due;
    } cases[] = {
        {1800000000, 1800000000 - 100, false, false},
        {1800000000, 1800000000 - 100, true, true},
        {1800000000, 1800000000 - 259200, false, false},
        {1800000000, 1800000000 - 259201, false, true},
        {1800000000, 1800000000 + 300000, false, true}, // clock set back by more than 3 days
        {1800000000, 0, false, true},                   // never downloaded
        {1800000000, std::nullopt, false, true},        // not a number
        {1800000000, 1800000000 - 5, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuestionUpdate::isDue(c.now, c.last, c.desktop), c.due)
            << c.now << " " << c.last.value_or(-1) << " " << c.desktop;
}

} // namespace

namespace {

// The book's own chapters, from the category table as the book list hands it over.
QStringList chaptersOfBook(const vastelo::Globals &g)
{
    QStringList P;
    for (const vastelo::CategoryRecord &r : g.ccc) {
        if (r.B == g.select0 && r.C == g.select1)
            P << r.P;
    }
    return P;
}

} // namespace

// The chapter list's kept book holds every chapter of the book exactly as the whole assembly
// gives it, and no entrance-exam paper that is no chapter of the book.
TEST_F(ProfileTest, KeptBookHoldsTheBooksChaptersAsTheWholeAssembly)
{
    const std::pair<const char *, const char *> books[] = {
        {"丙級檢定題庫", "烘焙食品"},
        {"四技二專統測", "餐旅群專業(一)"},
        {"丙級檢定題庫", "旅館客房服務"},
    };
    for (const auto &[category, title] : books) {
        g.select0 = category;
        g.select1 = title;
        g.ccc = g.input_level0ccc;
        const QuestionsByChapter whole = inputData::examinationQuestions(g);
        const QuestionsByChapter &kept = inputData::bookQuestions(g);
        const QStringList chapters = chaptersOfBook(g);
        ASSERT_FALSE(chapters.isEmpty()) << title;
        for (const QString &P : chapters) {
            const auto w = whole.find(P);
            const auto k = kept.find(P);
            ASSERT_EQ(w == whole.end(), k == kept.end()) << title << " " << P.toStdString();
            if (w == whole.end())
                continue;
            ASSERT_EQ(w->second.size(), k->second.size()) << P.toStdString();
            for (std::size_t i = 0; i < w->second.size(); ++i)
                EXPECT_EQ(w->second[i].toJson(), k->second[i].toJson()) << P.toStdString();
        }
        for (const QString &key : inputData::entranceKeys())
            EXPECT_EQ(kept.count(key) > 0, chapters.contains(key))
                << title << " " << key.toStdString();
        EXPECT_EQ(&inputData::bookQuestions(g), &kept) << "kept between calls";
    }
}

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        << path.toStdString();
}

QJsonArray records(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

// A folder's banks come from its pack where it holds them, from their texts otherwise, and from
// the texts alone when the pack is broken; records taken from a pack stay whole after the
// folder changes.
TEST(BankFolder, PackFirstThenTheTexts)
{
    QTemporaryDir packed, broken;
    writeFile(packed.filePath("p.json"), R"([{"Q":"from the text","N":"1"}])");
    writeFile(packed.filePath("t.json"), R"([{"Q":"only a text","N":"2"}])");
    writeFile(packed.filePath("banks.pack"),
              BankPack::encode({{"p", records(R"([{"Q":"from the pack","N":1}])")}}));
    writeFile(broken.filePath("p.json"), R"([{"Q":"from the text","N":"1"}])");
    writeFile(broken.filePath("banks.pack"), "VQBP and then nothing a pack holds");

    inputData::setBankFolder(packed.path());
    const std::vector<Question> fromPack = inputData::bank("p");
    ASSERT_EQ(fromPack.size(), 1u);
    EXPECT_EQ(fromPack[0].Q, "from the pack");
    EXPECT_EQ(fromPack[0].toJson().value("N"), QJsonValue(1));
    ASSERT_EQ(inputData::bank("t").size(), 1u);
    EXPECT_EQ(inputData::bank("t")[0].Q, "only a text");
    EXPECT_TRUE(inputData::bank("missing").empty());

    inputData::setBankFolder(broken.path());
    ASSERT_EQ(inputData::bank("p").size(), 1u);
    EXPECT_EQ(inputData::bank("p")[0].Q, "from the text");
    // The earlier folder's records still read (their texts live in the pack's bytes).
    EXPECT_EQ(fromPack[0].Q, "from the pack");
    EXPECT_EQ(fromPack[0].N, "1");

    inputData::setBankFolder({});
    EXPECT_FALSE(inputData::bank("21600").empty());
}
