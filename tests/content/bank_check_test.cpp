// Runs the bank check over the embedded banks, over the common-subject part alone, and over
// fixture banks that each carry one kind of fault.
#include "bank/bankCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using bankcheck::Input;
using bankcheck::Options;
using bankcheck::Report;

const QString kSource = QStringLiteral(VASTELO_SOURCE_DIR);
const QString kFixtures = kSource + QStringLiteral("/tests/content/fixtures");

// Pictures are decoded as the app decodes them.
bool decodes(const QString &path)
{
    const QImage image(path);
    return !image.isNull() && image.width() > 0;
}

Options checkOptions()
{
    Options options;
    options.pictureReadable = decodes;
    return options;
}

void print(const char *title, const Report &report)
{
    std::printf("%s\n%s\n", title, qPrintable(report.summary()));
    for (const QString &error : report.errors)
        std::printf("  FAULT %s\n", qPrintable(error));
    std::fflush(stdout);
}

QString joined(const Report &report)
{
    return report.errors.join(QStringLiteral("\n"));
}

// ---- the embedded content ------------------------------------------------------------------

// The whole build: every bank, the merged category table and the pictures. It passes only
// once every trade, level B and entrance bank is in.
TEST(BankCheck, WholeBuildPasses)
{
    const Input input = bankcheck::readFolders({":/banks"}, {":/dataImage"});
    ASSERT_FALSE(input.table.isEmpty()) << "no :/banks/level0ccc.json";
    const Report report = bankcheck::check(input, checkOptions());
    print("Bank check, whole build:", report);
    EXPECT_TRUE(report.errors.isEmpty()) << report.errors.size() << " faults:\n"
                                         << qPrintable(joined(report));
    // One line of answer letters and longest-option share per bank, every bank of the build.
    EXPECT_EQ(report.figures.size(), 20 + 2 + 28) << qPrintable(report.figures.join("\n"));
}

// The common-subject book on its own: its catalog fragment, the two common banks and the
// pictures, with at least 20 shown questions in each of the six chapters.
TEST(BankCheck, CommonSubjectBookPassesOnItsOwn)
{
    Input input = bankcheck::readFolders({}, {":/dataImage"});
    QFile fragment(kSource + QStringLiteral("/resources/banks/catalog/10_c_common.json"));
    ASSERT_TRUE(fragment.open(QIODevice::ReadOnly));
    input.table = fragment.readAll();
    for (const char *name : {"common1.json", "common2.json"}) {
        QFile bank(QStringLiteral(":/banks/") + name);
        ASSERT_TRUE(bank.open(QIODevice::ReadOnly)) << qPrintable(name);
        input.banks[name] = bank.readAll();
    }
    Options options = checkOptions();
    options.complete = false;
    const Report report = bankcheck::check(input, options);
    print("Bank check, common-subject book:", report);
    EXPECT_TRUE(report.errors.isEmpty()) << qPrintable(joined(report));
    EXPECT_EQ(report.counts.value("books 丙級檢定題庫"), 1);
    EXPECT_EQ(report.counts.value("chapters 丙級檢定題庫"), 6);
    EXPECT_GE(report.counts.value("questions 共同科目"), 120);
    EXPECT_EQ(report.counts.value("pictures shared entries"), 12);
    for (const char *form :
         {"form passage groups", "form multi-answer", "form RR with R", "form RR without R",
          "form Link", "form Link noLogo", "form 科目", "form SE", "form ^ superscript",
          "form & subscript", "form option E", "form option F", "form 承上題", "form 本題刪題",
          "form R #", "pictures question", "pictures main", "pictures explanation",
          "pictures option questions"})
        EXPECT_GT(report.counts.value(QString::fromUtf8(form)), 0) << form;
    EXPECT_TRUE(QFile::exists(":/dataImage/logo.png"));
}

// ---- fixtures --------------------------------------------------------------------------------

Options fixtureOptions(int minimum = 1)
{
    Options options = checkOptions();
    options.minPerChapter = minimum;
    options.minPerCommonChapter = minimum;
    options.minPerEntrancePaper = minimum;
    options.complete = false;
    // The fixture banks hold a few questions each; the answer-spread fixtures hold twelve.
    options.minForFigures = 8;
    return options;
}

Report checkFixture(const QString &fault, const Options &options)
{
    QStringList banks{kFixtures + "/base"}, pictures{kFixtures + "/base/dataImage"};
    if (!fault.isEmpty()) {
        banks << kFixtures + "/faults/" + fault;
        pictures << kFixtures + "/faults/" + fault + "/dataImage";
    }
    return bankcheck::check(bankcheck::readFolders(banks, pictures), options);
}

TEST(BankCheckFixtures, BaseSetPassesAndIsCounted)
{
    const Report report = checkFixture({}, fixtureOptions());
    EXPECT_TRUE(report.errors.isEmpty()) << qPrintable(joined(report));
    const QMap<QString, int> expected = {{"books 丙級檢定題庫", 2},
                                         {"books 四技二專統測", 1},
                                         {"chapters 丙級檢定題庫", 6},
                                         {"questions 共同科目", 4},
                                         {"questions 丙級檢定題庫", 5},
                                         {"questions 四技二專統測", 2},
                                         {"form passage groups", 1},
                                         {"form passage-group questions", 2},
                                         {"form multi-answer", 1},
                                         {"form RR without R", 1},
                                         {"form RR with R", 0},
                                         {"form Link", 1},
                                         {"form SE", 1},
                                         {"form & subscript", 1},
                                         {"form ^ superscript", 0},
                                         {"form EN 1", 1},
                                         {"form 承上題", 1},
                                         {"pictures main", 2},
                                         {"pictures option questions", 1},
                                         {"pictures shared entries", 1}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(report.counts.value(it.key()), it.value()) << qPrintable(it.key());
}

struct Fault {
    const char *fixture;  // folder under faults/ ("" = the base set, with the options below)
    int minimum;          // questions per chapter required
    QStringList expected; // texts that one message must all contain: file, question, problem
};

// Shown in the test list instead of the bytes of the parameter.
void PrintTo(const Fault &fault, std::ostream *out)
{
    if (*fault.fixture)
        *out << fault.fixture;
    else
        *out << "base set, " << fault.minimum << " questions per chapter required";
}

class BankCheckFaults : public testing::TestWithParam<Fault> {};

TEST_P(BankCheckFaults, FailNamingTheFileAndTheQuestion)
{
    const Fault &fault = GetParam();
    const Report report =
        checkFixture(QString::fromUtf8(fault.fixture), fixtureOptions(fault.minimum));
    ASSERT_FALSE(report.errors.isEmpty()) << fault.fixture << " passed the check";
    for (const QString &error : report.errors)
        std::printf("  %s\n", qPrintable(error));
    bool found = false;
    for (const QString &error : report.errors) {
        bool all = true;
        for (const QString &part : fault.expected)
            all = all && error.contains(part);
        found = found || all;
    }
    EXPECT_TRUE(found) << "no message holds all of [" << qPrintable(fault.expected.join(" | "))
                       << "]; got:\n"
                       << qPrintable(joined(report));
}

INSTANTIATE_TEST_SUITE_P(
    OneFaultEach, BankCheckFaults,
    testing::Values(
        Fault{"broken_json", 1, {"common1.json", "not valid JSON at line 2"}},
        Fault{"record_not_object", 1, {"07700.json", "record 2 is not an object"}},
        Fault{"duplicate_n",
              1,
              {"07700.json: question 07700_2_2 (record 5)", "used already", "record 4"}},
        Fault{"answer_missing_option",
              1,
              {"common2.json: question 90006_2", "R \"E\" names option E"}},
        Fault{"answer_empty_option",
              1,
              {"catering4y1_105.json: question 2", "option D, which has neither"}},
        Fault{"no_answer_key", 1, {"07700.json: question 07700_1_2", "no written answer"}},
        Fault{"unknown_chapter",
              1,
              {"07700.json: question 07700_9_1", "Z \"07700_9\" is no chapter"}},
        Fault{"empty_chapter", 1, {"level0ccc.json: row 5 (P \"07700_3\"", "has no questions"}},
        Fault{
            "missing_picture",
            1,
            {"common1.json: question 90010_1_1", "dataImage/90010_1_9.png, which does not exist"}},
        Fault{"first_row", 1, {"level0ccc.json: row 1 (P \"90006\"", "the first row must be"}},
        Fault{"split_book", 1, {"level0ccc.json: row 6 (P \"90010_1\"", "not together"}},
        Fault{"bad_se", 1, {"common2.json: question 90006_2", "SE must be"}},
        Fault{"option_gap",
              1,
              {"07700.json: question 07700_1_2", "option F follows a missing option"}},
        Fault{"unknown_field", 1, {"07700.json: question 07700_2_1", "unknown field \"r\""}},
        Fault{"bad_n", 1, {"common2.json: question 90006-2", "N must be the chapter code 90006"}},
        Fault{"empty_c_new_book", 1, {"level0ccc.json: row 7 (P \"catering4y1_105\"", "empty C"}},
        Fault{"common_bank_chapter",
              1,
              {"common2.json: question 90010_1_3", "not a chapter of this common bank"}},
        Fault{"notation_in_explanation",
              1,
              {"common2.json: question 90006_2", "Link uses ^ or & notation"}},
        Fault{"link_bad_option", 1, {"common1.json: question 90010_1_1", "names option (E)"}},
        Fault{"orphan_picture", 1, {"dataImage/90006_9.png", "belongs to no question"}},
        Fault{"explanation_lower_case", 1, {"dataImage/90010_1_1_DDD.png", "_DDD.PNG"}},
        Fault{"option_picture_no_option", 1, {"dataImage/07700_1_2_E.png", "has no option E"}},
        Fault{"shared_file_missing", 1, {"sameImage.json: entry \"90006_1\"", "90006_7.PNG"}},
        Fault{"unreadable_picture", 1, {"dataImage/90006_2_Q.png", "cannot be read"}},
        Fault{"explanation_two_letters",
              1,
              {"07700.json: question 07700_1_2", "garbles under shuffled options",
               "line 3 names 2 options"}},
        Fault{"explanation_letter_in_sentence",
              1,
              {"07700.json: question 07700_2_3", "line 1 names (A) after other text"}},
        Fault{"explanation_remark_between",
              1,
              {"07700.json: question 07700_1_2", "out of place in 12 of 24 option orders"}},
        Fault{"empty_option",
              1,
              {"catering4y1_105.json: question 2", "option C is empty and has no picture"}},
        Fault{"entrance_multi_answer",
              1,
              {"catering4y1_105.json: question 2", "R \"BD\" names several options"}},
        Fault{"answer_spread",
              1,
              {"07700.json: the answer is A in 12 of 12 single-answer questions (100%)",
               "more than 40%"}},
        Fault{"longest_right",
              1,
              {"07700.json: the right option is the one longest option in 7 of 12",
               "(58%), more than 35%"}},
        Fault{"", 3, {"level0ccc.json: row 3 (P \"07700_1\"", "has 2 questions, fewer than 3"}}),
    [](const testing::TestParamInfo<Fault> &info) {
        return std::string(*info.param.fixture ? info.param.fixture : "too_few_questions");
    });

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // picture format plugins (JPEG) load through it
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
