// `vastelo-bank check` and `answers` as a maker runs them: on the content test's fixture banks
// (every fault found, under its rule), on banks that fail the desktop proofreading checks, and
// on the app's own embedded banks, which pass.
#include "bank_fixture_faults.h"
#include "support.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>

namespace {

using bankfixtures::FixtureFault;
using banktest::runTool;

// The arguments that check a fixture: the base banks overlaid by the fault's, its table, and
// both picture folders.
QStringList fixtureArgs(const QString &fault, int minimum)
{
    const QString base = bankfixtures::root() + "/base";
    const QString faults = bankfixtures::root() + "/faults/" + fault;
    QMap<QString, QString> banks; // name -> path; the fault's replace the base's
    QString table = base + "/level0ccc.json";
    for (const QString &dir : fault.isEmpty() ? QStringList{base} : QStringList{base, faults})
        for (const QString &name : QDir(dir).entryList({"*.json"}, QDir::Files)) {
            if (name == QLatin1String("level0ccc.json"))
                table = dir + "/" + name;
            else
                banks[name] = dir + "/" + name;
        }
    QStringList args{"check"};
    args << banks.values();
    args << "--catalog" << table << "--pictures" << base + "/dataImage";
    if (!fault.isEmpty())
        args << "--pictures" << faults + "/dataImage";
    // The answer-spread fixtures hold twelve questions, as the content test reads them.
    args << "--minimum" << QString::number(minimum) << "--figures-from" << "8";
    return args;
}

TEST(CheckCommand, BaseFixturePasses)
{
    const banktest::Run run = runTool(fixtureArgs({}, 1));
    EXPECT_EQ(run.status, 0) << qPrintable(run.out + run.err);
    // Its question that continues the one before it is a note, not a fault.
    EXPECT_TRUE(run.out.endsWith("4 banks, 11 questions: no faults, 1 note\n"))
        << qPrintable(run.out);
    EXPECT_TRUE(run.out.startsWith("[note desktop-continues-previous] 07700.json: question "
                                   "07700_2_2 (key 07700_2_07700_2_2): \"題目有<承上題>\"\n"))
        << qPrintable(run.out);
}

class CheckFixtures : public testing::TestWithParam<FixtureFault> {};

TEST_P(CheckFixtures, FindsTheFaultUnderItsRule)
{
    const FixtureFault &fault = GetParam();
    const banktest::Run run =
        runTool(fixtureArgs(QString::fromUtf8(fault.fixture), fault.minimum));
    EXPECT_EQ(run.status, 1) << qPrintable(run.err);
    const QString prefix = QStringLiteral("[%1] ").arg(QLatin1String(fault.rule));
    bool found = false;
    for (const QString &line : run.out.split('\n'))
        found = found || (line.startsWith(prefix) && bankfixtures::matches(fault, line));
    EXPECT_TRUE(found) << "no line " << qPrintable(prefix) << "holding ["
                       << qPrintable(fault.expected.join(" | ")) << "] in:\n"
                       << qPrintable(run.out);
    // The summary counts the rule.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n  %1: ").arg(QLatin1String(fault.rule))))
        << qPrintable(run.out);
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, CheckFixtures,
                         testing::ValuesIn(bankfixtures::fixtureFaults()),
                         [](const testing::TestParamInfo<FixtureFault> &info) {
                             return bankfixtures::fixtureName(info.param);
                         });

// The app's own banks, table and pictures pass every rule.
TEST(CheckCommand, EmbeddedBanksPass)
{
    const banktest::Run run = runTool({"check", "--embedded"});
    EXPECT_EQ(run.status, 0) << qPrintable(run.out.right(3000) + run.err);
    EXPECT_TRUE(run.out.contains("no faults")) << qPrintable(run.out.right(3000));
    EXPECT_FALSE(run.out.contains("\n[desktop-")) << qPrintable(run.out.right(3000));
}

// ---- the desktop proofreading checks ---------------------------------------------------------

QJsonObject question(int serial, QJsonObject fields)
{
    const QString n = QStringLiteral("07700_1_%1").arg(serial);
    QJsonObject record{{"Q", "麵粉的主要成分為何？"},
                       {"A", "澱粉"},
                       {"B", "脂肪"},
                       {"C", "礦物質"},
                       {"D", "纖維"},
                       {"R", "A"},
                       {"Z", "07700_1"},
                       {"N", n}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

struct Proof {
    const char *rule;
    QJsonObject fields; // what the question changes from a clean one
    QString message;    // the alert's text as the desktop chapter list shows it
    int count = 1;      // lines of the rule for this question
};

// One question per row of the desktop checks' table (serial = row + 1); question 1 is clean.
const std::vector<Proof> kProofs = {
    {"continues-previous", {{"Q", "承上題，其用量應為多少？"}}, "題目有<承上題>"},
    {"no-answer", {{"R", "?"}}, "沒有答案"},
    {"no-answer", {{"R", "A B"}}, "沒有答案"},
    {"answer-prompt", {{"Q", "請回答下列第3題的計算結果"}}, "題目有<1.回答 2.題>"},
    {"option-too-long",
     {{"A", QString(150, QChar(0x9EB5))},
      {"B", QString(150, QChar(0x9EB5))},
      {"C", QString(150, QChar(0x9EB5))},
      {"D", QString(150, QChar(0x9EB5))}},
     "選項D的字數太多",
     4},
    {"option-too-long", {{"E", QString(441, QLatin1Char('x'))}}, "選項E的字數太多"},
    {"option-doubled-2", {{"B", "②②號桶"}}, "②②"},
    {"option-doubled-1", {{"C", "①①號桶"}}, "①①"},
    {"private-use",
     {{"Q", QStringLiteral("溫度") + QChar(0xF02D) + "5°C" + QChar(0xF02D)}},
     QStringLiteral("題目有<") + QChar(0xF02D) + ">"},
};

QString writeBank(const QTemporaryDir &dir, const QJsonArray &records)
{
    const QString path = dir.filePath("07700.json");
    banktest::writeText(path, QJsonDocument(records).toJson());
    return path;
}

TEST(CheckCommand, RunsTheDesktopProofreadingChecks)
{
    QTemporaryDir dir;
    // Question 1 is clean at the edges: options of exactly 440 bytes, single circled digits.
    QJsonArray records{question(1, {{"A", QString(440, QLatin1Char('x'))},
                                    {"B", QString(146, QChar(0x9EB5)) + "ab"},
                                    {"C", "①②號"},
                                    {"D", "②①號"}})};
    for (std::size_t i = 0; i < kProofs.size(); ++i)
        records.append(question(int(i) + 2, kProofs[i].fields));
    const banktest::Run run = runTool({"check", writeBank(dir, records), "--minimum", "1"});
    EXPECT_EQ(run.status, 1);
    for (std::size_t i = 0; i < kProofs.size(); ++i) {
        const Proof &p = kProofs[i];
        const QString id = QStringLiteral("07700_1_%1").arg(i + 2);
        const QString kind = p.rule == QLatin1String("continues-previous") ? "note " : "";
        const QString line =
            QStringLiteral("[%1desktop-%2] 07700.json: question %3 (key 07700_1_%3)")
                .arg(kind, QLatin1String(p.rule), id);
        EXPECT_TRUE(run.out.contains(line + ": \"" + p.message + "\"\n"))
            << qPrintable(line + ": " + p.message) << "\nin:\n"
            << qPrintable(run.out);
        EXPECT_EQ(run.out.count("desktop-" + QLatin1String(p.rule) + "] 07700.json: question " +
                                id + " "),
                  p.count)
            << qPrintable(id);
    }
    EXPECT_FALSE(run.out.contains("question 07700_1_1 ")) << qPrintable(run.out);
}

// A question whose key the mute list holds raises none of its faults.
TEST(CheckCommand, MutedQuestionsRaiseNoDesktopFault)
{
    QTemporaryDir dir;
    const QJsonArray records{question(1, {{"Q", "承上題，請回答第2題"}, {"R", "?"}}),
                             question(2, {{"B", "②②"}})};
    const QString bank = writeBank(dir, records);
    const QString mute = dir.filePath("dontShowProblem.json");
    banktest::writeText(mute, R"(["07700_1_07700_1_1"])");
    const banktest::Run run = runTool({"check", bank, "--minimum", "1", "--mute", mute});
    EXPECT_FALSE(run.out.contains("07700.json: question 07700_1_1 (key")) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains("[desktop-option-doubled-2] 07700.json: question 07700_1_2 "))
        << qPrintable(run.out);
}

// ---- answers ---------------------------------------------------------------------------------

TEST(AnswersCommand, PrintsEachChaptersKeyTenToALine)
{
    QTemporaryDir dir;
    QJsonArray records;
    const QString letters = QStringLiteral("ABCDE");
    for (int i = 1; i <= 25; ++i)
        records.append(question(i, {{"R", QString(letters.at(i % 5))}}));
    // Position 3 continues the one before it, position 5 has no answer key, and a deleted
    // question is no position at all.
    records[2] = question(3, {{"Q", "承上題，其用量為何？"}, {"R", "B"}});
    QJsonObject unanswered = question(5, {});
    unanswered.remove("R");
    records[4] = unanswered;
    records.insert(7, question(99, {{"Q", "(本題刪題)麵粉的成分"}}));
    QJsonObject other = question(1, {{"R", "AC"}});
    other["Z"] = "07700_2";
    other["N"] = "07700_2_1";
    records.append(other);
    const QString bank = writeBank(dir, records);
    const banktest::Run run = runTool({"answers", bank});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out.toStdString(), "07700_1\n"
                                     "Ｂ  Ｃ  ＃  Ｅ  Ｂ  Ｃ  Ｄ  Ｅ  Ａ  \n\n"
                                     "Ｂ  Ｃ  Ｄ  Ｅ  Ａ  Ｂ  Ｃ  Ｄ  Ｅ  Ａ  \n\n"
                                     "Ｂ  Ｃ  Ｄ  Ｅ  Ａ\n\n"
                                     "07700_2\nＡＣ\n\n");
}

TEST(AnswersCommand, AChapterWithoutAnyKeySaysSo)
{
    QTemporaryDir dir;
    QJsonObject record = question(1, {});
    record.remove("R");
    const banktest::Run run = runTool({"answers", writeBank(dir, {record})});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.toStdString(), "07700_1\n沒有答案\n\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
