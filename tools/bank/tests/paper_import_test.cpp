// Importing official papers: a two-page paper of our own, printed to PDF with Qt's PDF writer
// and written as plain text, read into exactly the records it holds; broken papers reported
// with their page, line and question, and no bank written.
#include "support.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using banktest::runTool;

const QString kHeader = QStringLiteral("烘焙食品 丙級 學科測試題庫");

// Two pages under a running header and a page footer. Question 4 wraps within page 1,
// question 5 across the page break, question 2 holds a question with three answers,
// question 3 an option that holds "①①", and the second work item wraps Latin words.
const QList<QStringList> kPaper = {
    {
        kHeader,
        QStringLiteral("工作項目 01：原料之認識與選用"),
        QStringLiteral("題號 答案 題目"),
        QStringLiteral(
            "1. (2) 製作吐司麵包宜選用下列哪一種麵粉？①低筋麵粉②高筋麵粉③蛋糕專用粉④澄粉。"),
        QStringLiteral("2. (134) 下列哪些材料屬於油脂類？①奶油②細砂糖③白油④酥油。"),
        QStringLiteral("3. (1) 原料桶上的編號應如何書寫？①①①號桶②A-1號桶③甲一號桶④不必編號。"),
        QStringLiteral("4. (4) 麵粉儲存時，倉庫的相對濕度最好維持在多少以下，"),
        QStringLiteral("才能避免麵粉發霉結塊？①85%②80%③75%④65%。"),
        QStringLiteral("5. (2) 新鮮酵母應存放於下列哪一種環境？①室溫30°C的乾料"),
        QStringLiteral("第 1 頁，共 2 頁"),
    },
    {
        kHeader,
        QStringLiteral("區②冷藏0至7°C③烤箱旁④陽光直射處。"),
        QStringLiteral("工作項目 02：麵包製作"),
        QStringLiteral("1. (1) 麵包製作的直接法，英文名稱為何？①Straight dough"),
        QStringLiteral("method②Sponge dough method③Liquid ferment method④Old dough method。"),
        QStringLiteral("2. (3) 麵糰最後發酵的理想溫度約為多少？①20°C②28°C③38°C④50°C。"),
        QStringLiteral("第 2 頁，共 2 頁"),
    },
};

QJsonObject record(const char *q, const char *a, const char *b, const char *c, const char *d,
                   const char *r, const char *z, const char *n)
{
    return {{"Q", QString::fromUtf8(q)}, {"A", QString::fromUtf8(a)}, {"B", QString::fromUtf8(b)},
            {"C", QString::fromUtf8(c)}, {"D", QString::fromUtf8(d)}, {"R", QString::fromUtf8(r)},
            {"Z", QString::fromUtf8(z)}, {"N", QString::fromUtf8(n)}};
}

const QJsonArray kExpected = {
    record("製作吐司麵包宜選用下列哪一種麵粉？", "低筋麵粉", "高筋麵粉", "蛋糕專用粉", "澄粉", "B",
           "07700_1", "07700_1_1"),
    record("下列哪些材料屬於油脂類？", "奶油", "細砂糖", "白油", "酥油", "ACD", "07700_1",
           "07700_1_2"),
    record("原料桶上的編號應如何書寫？", "①①號桶", "A-1號桶", "甲一號桶", "不必編號", "A",
           "07700_1", "07700_1_3"),
    record("麵粉儲存時，倉庫的相對濕度最好維持在多少以下，才能避免麵粉發霉結塊？", "85%", "80%",
           "75%", "65%", "D", "07700_1", "07700_1_4"),
    record("新鮮酵母應存放於下列哪一種環境？", "室溫30°C的乾料區", "冷藏0至7°C", "烤箱旁",
           "陽光直射處", "B", "07700_1", "07700_1_5"),
    record("麵包製作的直接法，英文名稱為何？", "Straight dough method", "Sponge dough method",
           "Liquid ferment method", "Old dough method", "A", "07700_2", "07700_2_1"),
    record("麵糰最後發酵的理想溫度約為多少？", "20°C", "28°C", "38°C", "50°C", "C", "07700_2",
           "07700_2_2"),
};

// The paper in one of its two forms, in a temporary folder.
QString writePaper(const QTemporaryDir &dir, const QList<QStringList> &pages, bool pdf)
{
    const QString path = dir.filePath(pdf ? "paper.pdf" : "paper.txt");
    const bool ok = pdf ? banktest::writePaperPdf(path, pages)
                        : banktest::writeText(path, banktest::paperText(pages).toUtf8());
    return ok ? path : QString();
}

class PaperImport : public testing::TestWithParam<bool> {};

TEST_P(PaperImport, GivesExactlyTheRecordsOfThePaper)
{
    QTemporaryDir dir;
    const QString paper = writePaper(dir, kPaper, GetParam());
    ASSERT_FALSE(paper.isEmpty());
    const QString bank = dir.filePath("07700.json");
    const banktest::Run run = runTool({"import", paper, "--chapter-code", "07700", "-o", bank});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(QStringLiteral("07700_1  原料之認識與選用: 5 questions")))
        << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(QStringLiteral("07700_2  麵包製作: 2 questions")));

    const QByteArray written = banktest::readText(bank);
    const QJsonArray got = QJsonDocument::fromJson(written).array();
    ASSERT_EQ(got.size(), kExpected.size()) << written.constData();
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got.at(i).toObject(), kExpected.at(i).toObject())
            << "record " << i + 1 << ":\n"
            << QJsonDocument(got.at(i).toObject()).toJson().constData();
    // One record a line, fields in the bank files' order.
    EXPECT_TRUE(written.startsWith(
        QStringLiteral("[\n{\"Q\": \"製作吐司麵包宜選用下列哪一種麵粉？\", \"A\": \"低筋麵粉\"")
            .toUtf8()))
        << written.left(120).constData();
    EXPECT_EQ(written.count('\n'), kExpected.size() + 2);

    // The bank keeps every rule of the app's banks: against the app's own table the only
    // faults are the chapters this short paper leaves empty, and the "①①" that the desktop
    // build's proofreading flags for a look.
    const banktest::Run check = runTool({"check", bank, "--minimum", "1"});
    for (const QString &line : check.out.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith('['))
            EXPECT_TRUE(line.startsWith("[chapter-empty] level0ccc.json") ||
                        line.startsWith("[desktop-option-doubled-1] 07700.json: question "
                                        "07700_1_3 "))
                << qPrintable(line);
    EXPECT_TRUE(check.out.contains("1 bank, 7 questions: 6 faults")) << qPrintable(check.out);
}

INSTANTIATE_TEST_SUITE_P(BothForms, PaperImport, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Pdf" : "Text");
                         });

// --rows gives the book's rows of the category table, which the bank passes against.
TEST(PaperImport, RowsMakeTheBookOfTheCategoryTable)
{
    QTemporaryDir dir;
    const QString paper = writePaper(dir, kPaper, false);
    const QString bank = dir.filePath("07700.json"), rows = dir.filePath("25_baking.json");
    const banktest::Run run =
        runTool({"import", paper, "--chapter-code", "07700", "-o", bank, "--rows", rows});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    const QJsonArray got = QJsonDocument::fromJson(banktest::readText(rows)).array();
    const auto row = [](const char *a, const char *c, const char *p) {
        return QJsonObject{{"A", QString::fromUtf8(a)},
                           {"B", QStringLiteral("丙級檢定題庫")},
                           {"C", QString::fromUtf8(c)},
                           {"P", QString::fromUtf8(p)}};
    };
    const QJsonArray expected = {row("1.原料之認識與選用", "烘焙食品", "07700_1"),
                                 row("2.麵包製作", "", "07700_2"),
                                 row("食品共同1.食品安全衛生", "", "90010_1"),
                                 row("食品共同2.食品營養與標示", "", "90010_2"),
                                 row("共同1.職業安全衛生", "", "90006"),
                                 row("共同2.工作倫理與職業道德", "", "90007"),
                                 row("共同3.環境保護", "", "90008"),
                                 row("共同4.節能減碳", "", "90009")};
    EXPECT_EQ(got, expected) << banktest::readText(rows).constData();

    const QString common =
        QStringLiteral(VASTELO_SOURCE_DIR "/resources/banks/catalog/10_c_common.json");
    const banktest::Run check =
        runTool({"check", bank, "--catalog", common, "--catalog", rows, "--minimum", "1"});
    EXPECT_TRUE(
        check.out.endsWith("1 bank, 7 questions: 1 fault\n  desktop-option-doubled-1: 1\n"))
        << qPrintable(check.out);
}

// The running header may carry the work item: it starts the chapter on its first page and
// repeats it on the next, where a question goes on from the page before.
TEST(PaperImport, RunningHeaderCarriesTheWorkItem)
{
    QTemporaryDir dir;
    const QString header = QStringLiteral("07700 烘焙食品 丙級 工作項目01：原料之認識與選用");
    const QString paper = writePaper(
        dir,
        {{header, QStringLiteral("題號 答案 題目"),
          QStringLiteral(
              "1. (2) 製作吐司麵包宜選用下列哪一種麵粉？①低筋麵粉②高筋麵粉③蛋糕專用粉④澄粉。"),
          QStringLiteral("2. (1) 奶油的主要成分為何？①乳脂肪②蛋白")},
         {header, QStringLiteral("題號 答案 題目"), QStringLiteral("質③醣類④礦物質。"),
          QStringLiteral("3. (4) 細砂糖的主要成分為何？①果糖②麥芽糖③乳糖④蔗糖。")}},
        true);
    const QString bank = dir.filePath("07700.json");
    const banktest::Run run = runTool({"import", paper, "--chapter-code", "07700", "-o", bank});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("07700_1  原料之認識與選用: 3 questions\n")))
        << qPrintable(run.out);
    const QJsonArray got = QJsonDocument::fromJson(banktest::readText(bank)).array();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got.at(1).toObject(), record("奶油的主要成分為何？", "乳脂肪", "蛋白質", "醣類",
                                           "礦物質", "A", "07700_1", "07700_1_2"));
}

// A paper without work item headings is one chapter under the code itself, as the common
// subjects are ("90006"); its title page above the first question is not read.
TEST(PaperImport, PaperWithoutHeadingsIsOneChapter)
{
    QTemporaryDir dir;
    const QString paper = writePaper(
        dir,
        {{QStringLiteral("90006 職業安全衛生 共同科目"),
          QStringLiteral("1. (3) 勞工發生職業災害時，雇主應於幾小時內通報？①48②24③8④72。"),
          QStringLiteral("2. (12) 下列哪些屬於個人防護具？①安全帽②護目鏡③延長線④梯子。")}},
        false);
    const QString bank = dir.filePath("common.json");
    const banktest::Run run = runTool(
        {"import", paper, "--chapter-code", "90006", "--title", "職業安全衛生", "-o", bank});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out.toStdString(), (QStringLiteral("90006  職業安全衛生: 2 questions\n") + bank +
                                      ": 2 questions in 1 chapter\n")
                                         .toStdString());
    const QJsonArray got = QJsonDocument::fromJson(banktest::readText(bank)).array();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0).toObject(), record("勞工發生職業災害時，雇主應於幾小時內通報？", "48",
                                           "24", "8", "72", "C", "90006", "90006_1"));
    EXPECT_EQ(got.at(1).toObject().value("R"), "AB");
}

// ---- broken papers ------------------------------------------------------------------------

struct Broken {
    const char *name;
    QStringList page2; // the second page's questions of work item 01, after questions 1 and 2
    QString expected;  // the text that the one message must hold
};

void PrintTo(const Broken &b, std::ostream *out)
{
    *out << b.name;
}

// Each paper has a good first page (heading on line 2, questions 1 and 2 on lines 3 and 4)
// and one fault on its second page, under the header.
const QList<Broken> kBroken = {
    {"three_options",
     {QStringLiteral("3. (1) 奶油的主要成分為何？①乳脂肪②蛋白質③醣類。")},
     QStringLiteral("page 2, line 2: question 3: has 3 options; a question of the paper has four "
                    "(①②③④)")},
    {"answer_digit_5",
     {QStringLiteral("3. (5) 奶油的主要成分為何？①乳脂肪②蛋白質③醣類④礦物質。")},
     QStringLiteral("page 2, line 2: question 3: answer (5): 5 is not an option number 1 to 4")},
    {"number_missing",
     {QStringLiteral("4. (1) 奶油的主要成分為何？①乳脂肪②蛋白質③醣類④礦物質。")},
     QStringLiteral("page 2, line 2: question 4: question 3 is missing before it")},
    {"duplicate_number",
     {QStringLiteral("3. (1) 奶油的主要成分為何？①乳脂肪②蛋白質③醣類④礦物質。"),
      QStringLiteral("3. (2) 砂糖的主要成分為何？①脂肪②蔗糖③蛋白質④纖維。")},
     QStringLiteral("page 2, line 3: question 3: question 3 appears twice (first on page 2, "
                    "line 2)")},
    {"empty_option",
     {QStringLiteral("3. (1) 奶油的主要成分為何？①乳脂肪②③醣類④礦物質。")},
     QStringLiteral("page 2, line 2: question 3: option ② is empty")},
};

QList<QStringList> brokenPaper(const Broken &b)
{
    QStringList first = {
        kHeader,
        QStringLiteral("工作項目 01：原料之認識與選用"),
        QStringLiteral(
            "1. (2) 製作吐司麵包宜選用下列哪一種麵粉？①低筋麵粉②高筋麵粉③蛋糕專用粉④澄粉。"),
        QStringLiteral("2. (3) 全蛋中蛋白約占多少？①30%②45%③60%④75%。"),
    };
    return {first, QStringList{kHeader} + b.page2};
}

class BrokenPaper : public testing::TestWithParam<std::tuple<Broken, bool>> {};

TEST_P(BrokenPaper, IsReportedWithPageAndLineAndWritesNoBank)
{
    const auto &[broken, pdf] = GetParam();
    QTemporaryDir dir;
    const QString paper = writePaper(dir, brokenPaper(broken), pdf);
    ASSERT_FALSE(paper.isEmpty());
    const QString bank = dir.filePath("07700.json");
    const banktest::Run run = runTool({"import", paper, "--chapter-code", "07700", "-o", bank});
    EXPECT_EQ(run.status, 1) << qPrintable(run.err);
    const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << qPrintable(run.err); // the problem, then the summary
    EXPECT_EQ(lines.at(0).toStdString(), (paper + ": " + broken.expected).toStdString());
    EXPECT_TRUE(lines.at(1).endsWith("no bank written")) << qPrintable(lines.at(1));
    EXPECT_FALSE(QFile::exists(bank));
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, BrokenPaper,
                         testing::Combine(testing::ValuesIn(kBroken), testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_pdf" : "_text");
                         });

// An earlier bank stays as it was when the paper is broken.
TEST(BrokenPaper, LeavesAnEarlierBankAlone)
{
    QTemporaryDir dir;
    const QString paper = writePaper(dir, brokenPaper(kBroken.first()), false);
    const QString bank = dir.filePath("07700.json");
    ASSERT_TRUE(banktest::writeText(bank, "[]\n"));
    EXPECT_EQ(runTool({"import", paper, "--chapter-code", "07700", "-o", bank}).status, 1);
    EXPECT_EQ(banktest::readText(bank), QByteArray("[]\n"));
}

// ---- usage ---------------------------------------------------------------------------------

struct Usage {
    const char *name;
    QStringList args;
    int status;
    QString message; // held by the standard error (or, for --help, the standard output)
};

void PrintTo(const Usage &u, std::ostream *out)
{
    *out << u.name;
}

class ToolUsage : public testing::TestWithParam<Usage> {};

TEST_P(ToolUsage, ExitsWithItsStatusAndSaysWhy)
{
    const Usage &u = GetParam();
    const banktest::Run run = runTool(u.args);
    EXPECT_EQ(run.status, u.status) << qPrintable(run.out + run.err);
    EXPECT_TRUE((u.status == 0 ? run.out : run.err).contains(u.message))
        << qPrintable(run.out + run.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolUsage,
    testing::Values(
        Usage{"help", {"--help"}, 0, "import PAPER --chapter-code CODE"},
        Usage{"no_command", {}, 2, "usage: vastelo-bank COMMAND"},
        Usage{"unknown_command", {"merge"}, 2, "unknown command \"merge\""},
        Usage{"import_without_code", {"import", "paper.txt", "-o", "x.json"}, 2, "usage:"},
        Usage{"import_unknown_option",
              {"import", "p.txt", "--chapter-code", "1", "-o", "x", "--fast"},
              2,
              "unknown option --fast"},
        Usage{"import_missing_paper",
              {"import", "/nonexistent/paper.pdf", "--chapter-code", "07700", "-o", "x.json"},
              2,
              "/nonexistent/paper.pdf: cannot be read"},
        Usage{"import_bad_code",
              {"import", "p.txt", "--chapter-code", "../07700", "-o", "x.json"},
              2,
              "may hold only letters, digits"},
        Usage{"check_nothing", {"check"}, 2, "usage: vastelo-bank check"},
        Usage{"diff_one_bank", {"diff", "a.json", "-o", "c.json"}, 2, "usage: vastelo-bank diff"},
        Usage{"answers_missing", {"answers", "/nonexistent.json"}, 2, "cannot be read"}),
    [](const testing::TestParamInfo<Usage> &info) { return std::string(info.param.name); });

// A PDF that is no PDF, and a PDF without text, are unreadable input.
TEST(PaperImport, UnreadablePdfIsBadInput)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.pdf");
    ASSERT_TRUE(banktest::writeText(broken, "%PDF-1.4\nthis is no PDF\n"));
    const QString empty = dir.filePath("empty.pdf");
    ASSERT_TRUE(banktest::writePaperPdf(empty, {{}}));
    for (const QString &paper : {broken, empty}) {
        const banktest::Run run =
            runTool({"import", paper, "--chapter-code", "07700", "-o", dir.filePath("b.json")});
        EXPECT_EQ(run.status, 2) << qPrintable(paper);
        EXPECT_TRUE(run.err.startsWith(paper + ": ")) << qPrintable(run.err);
        EXPECT_FALSE(QFile::exists(dir.filePath("b.json")));
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the PDF writer's fonts
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
