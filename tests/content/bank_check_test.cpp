// Runs the bank check over the embedded banks, over the common-subject part alone, and over
// fixture banks that each carry one kind of fault.
#include "bank/bankCheck.h"
#include "bank_fixture_faults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using bankcheck::Input;
using bankcheck::Options;
using bankcheck::Report;

const QString kSource = QStringLiteral(VASTELO_SOURCE_DIR);
const QString kFixtures = bankfixtures::root();

// Pictures are decoded as the app decodes them.
bool decodes(const QString &path)
{
    // A file that is missing or cannot be decoded gives a null image, so both cases count as
    // unreadable.
    const QImage image(path);
    return !image.isNull() && image.width() > 0;
}

// The starting options for every check here. Only the picture callback is set, so the minimums
// keep the defaults of bankcheck::Options unless a test or fixtureOptions() changes them.
Options checkOptions()
{
    Options options;
    options.pictureReadable = decodes;
    return options;
}

void print(const char *title, const Report &report)
{
    std::printf("%s\n%s\n", title, qPrintable(report.summary()));
    for (const bankcheck::Fault &fault : report.faults)
        std::printf("  FAULT %s\n", qPrintable(fault.message));
    // Stdout may be fully buffered when redirected. Flushing keeps the report even if the test
    // process dies later.
    std::fflush(stdout);
}

QString joined(const Report &report)
{
    return report.messages().join(QStringLiteral("\n"));
}

// ---- the embedded content ------------------------------------------------------------------

// The whole build: every bank, the merged category table and the pictures. It passes only
// once every trade, level B and entrance bank is in.
TEST(BankCheck, WholeBuildPasses)
{
    const Input input = bankcheck::readFolders({":/banks"}, {":/dataImage"});
    // An assertion rather than an expectation, because without the category table the report below
    // would say little about the banks themselves.
    ASSERT_FALSE(input.table.isEmpty()) << "no :/banks/level0ccc.json";
    const Report report = bankcheck::check(input, checkOptions());
    print("Bank check, whole build:", report);
    EXPECT_TRUE(report.faults.empty()) << report.faults.size() << " faults:\n"
                                       << qPrintable(joined(report));
    // One line of answer letters and longest-option share per bank, every bank of the build.
    EXPECT_EQ(report.figures.size(), 20 + 2 + 28) << qPrintable(report.figures.join("\n"));
}

// The common-subject book on its own: its catalog fragment, the two common banks and the
// pictures, with at least 20 shown questions in each of the six chapters.
TEST(BankCheck, CommonSubjectBookPassesOnItsOwn)
{
    // No bank folder is given, so the input starts with the pictures only. The table and the two
    // banks are filled in by hand below, which keeps the other banks of the build out of this
    // test.
    Input input = bankcheck::readFolders({}, {":/dataImage"});
    // The fragment is read from the source tree on disk, while the banks and pictures come from
    // the embedded resources.
    QFile fragment(kSource + QStringLiteral("/resources/banks/catalog/10_c_common.json"));
    ASSERT_TRUE(fragment.open(QIODevice::ReadOnly));
    input.table = fragment.readAll();
    for (const char *name : {"common1.json", "common2.json"}) {
        QFile bank(QStringLiteral(":/banks/") + name);
        ASSERT_TRUE(bank.open(QIODevice::ReadOnly)) << qPrintable(name);
        // Banks are keyed by their bare file name, without the resource folder.
        input.banks[name] = bank.readAll();
    }
    Options options = checkOptions();
    // Only two banks are present, so the check must not be asked to treat the input as the
    // complete build.
    options.complete = false;
    const Report report = bankcheck::check(input, options);
    print("Bank check, common-subject book:", report);
    EXPECT_TRUE(report.faults.empty()) << qPrintable(joined(report));
    EXPECT_EQ(report.counts.value("books 丙級檢定題庫"), 1);
    EXPECT_EQ(report.counts.value("chapters 丙級檢定題庫"), 6);
    // 120 is the total for six chapters of 20 questions. The total alone would not show how they
    // are spread over the chapters; that is left to the per-chapter minimums, which this test
    // keeps at their defaults.
    EXPECT_GE(report.counts.value("questions 共同科目"), 120);
    EXPECT_EQ(report.counts.value("pictures shared entries"), 12);
    // Each listed form has to occur at least once in the book. value() gives 0 for a key that is
    // absent, so a form that is no longer counted, or a key renamed in the check, fails here too.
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
    // One minimum serves ordinary chapters, common chapters and entrance papers alike. The default
    // of 1 lets the small base set pass, and a fault row can raise it to make the same set fail.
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
    // An empty name checks the base set alone. Otherwise the fault folder is added after the base
    // in both lists: "bad_se" gives base then faults/bad_se for the banks, and base/dataImage then
    // faults/bad_se/dataImage for the pictures. Keep that order, since the fault folder is meant
    // to overlay the base.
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
    EXPECT_TRUE(report.faults.empty()) << qPrintable(joined(report));
    // These are exact counts, so a change to the base fixtures has to be matched here. An expected
    // 0 holds both when the report stores a zero and when it has no such key.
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

using bankfixtures::FixtureFault;

// Carries no state of its own; it only ties the rows of fixtureFaults() to the test below.
class BankCheckFaults : public testing::TestWithParam<FixtureFault> {};

// Runs once per row. The rule and all the expected texts must be found in one and the same fault,
// so a right rule with a wrong message does not pass. Further faults are tolerated, because one
// defect in a fixture may break several rules.
TEST_P(BankCheckFaults, FailNamingTheFileTheQuestionAndTheRule)
{
    const FixtureFault &fault = GetParam();
    // The row's minimum matters for the row with an empty fixture name, which runs the base set
    // with 3 questions required per chapter.
    const Report report =
        checkFixture(QString::fromUtf8(fault.fixture), fixtureOptions(fault.minimum));
    ASSERT_FALSE(report.faults.empty()) << fault.fixture << " passed the check";
    // Everything reported is printed even on success, which shows the full wording when a row is
    // added or changed.
    for (const bankcheck::Fault &f : report.faults)
        std::printf("  [%s] %s\n", qPrintable(f.rule), qPrintable(f.message));
    const auto found =
        std::find_if(report.faults.begin(), report.faults.end(), [&](const bankcheck::Fault &f) {
            return f.rule == QLatin1String(fault.rule) && bankfixtures::matches(fault, f.message);
        });
    EXPECT_NE(found, report.faults.end()) << "no fault " << fault.rule << " holds all of ["
                                          << qPrintable(fault.expected.join(" | ")) << "]; got:\n"
                                          << qPrintable(joined(report));
}

// The last argument names each case after its fixture folder, so a single fault can be picked with
// a test filter.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, BankCheckFaults,
                         testing::ValuesIn(bankfixtures::fixtureFaults()),
                         [](const testing::TestParamInfo<FixtureFault> &info) {
                             return bankfixtures::fixtureName(info.param);
                         });

} // namespace

// A main of its own is needed because the application object must exist before any test decodes a
// picture, and must live until the last one has run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // picture format plugins (JPEG) load through it
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
