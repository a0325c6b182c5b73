// Entering the chapter list on a bank set of about 1 MB, beside a bare simdjson DOM parse of
// the same bytes: the list's data work as the scene does it (the book's questions, its
// chapters, the record tables and row figures, the files it reads and may write), on the
// first entry of a run (the banks decoded, from the compact form the build makes of them) and on
// the entries after it; then the same with 10,000 stars, hearts and notes in the documents
// directory.

#include "bank/bankPack.h"
#include "bank_generator.h"
#include "lib/chapterList.h"
#include "lib/inputData.h"
#include "lib/saveProgress.h"
#include "lib/store.h"
#include "paired.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <simdjson.h>

using namespace vastelo;
namespace cl = vastelo::chapterList;

namespace {

const QString kCategory = QStringLiteral("丙級檢定題庫");
const QString kBook = QStringLiteral("烘焙食品");

// The synthetic set under the names the app reads: the trade bank, the two common banks and
// the entrance-exam papers; and a category table naming every chapter of the book.
struct BankSet {
    QTemporaryDir dir;
    std::vector<simdjson::padded_string> texts;
    qsizetype bytes = 0, packBytes = 0;
    std::vector<std::pair<QString, QJsonArray>> banks;
    std::vector<CategoryRecord> ccc;

    BankSet()
    {
        for (const bench::SyntheticBank &b : bench::generateBanks(1)) {
            QString name = b.key;
            if (name == "90010")
                name = "common1";
            else if (name == "90006")
                name = "common2";
            QFile f(dir.path() + '/' + name + ".json");
            if (!f.open(QIODevice::WriteOnly) || f.write(b.json) != b.json.size())
                qFatal("cannot write the bank set");
            texts.emplace_back(b.json.constData(), std::size_t(b.json.size()));
            bytes += b.json.size();
            banks.emplace_back(name, QJsonDocument::fromJson(b.json).array());
        }
        // The compact form the build makes of the app's own banks, made of these the same way.
        const QByteArray pack = BankPack::encode(banks);
        QFile f(dir.path() + "/banks.pack");
        if (!f.open(QIODevice::WriteOnly) || f.write(pack) != pack.size())
            qFatal("cannot write the bank pack");
        packBytes = pack.size();
        for (const auto &[prefix, n] : {std::pair{"07700", 8}, {"90010", 4}, {"90006", 3}}) {
            for (int k = 1; k <= n; ++k) {
                CategoryRecord r;
                r.P = QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(k);
                r.A = r.Title = QStringLiteral("第%1章 ").arg(ccc.size() + 1) + r.P;
                r.B = kCategory;
                r.C = kBook;
                ccc.push_back(r);
            }
        }
    }
};

// What the chapter list does with data on entering, in its order.
std::size_t enter(Store &store, const Globals &g)
{
    const std::vector<cl::Chapter> chapters =
        cl::bookChapters(g.ccc, g.select0, g.select1, inputData::bookQuestions(g));
    const cl::RecordTables records = cl::RecordTables::load(store);
    const std::vector<cl::RowFigures> figures = cl::rowFigures(chapters, records);
    if (!store.loadJsonTable(saveProgress::kFileName))
        store.saveJsonTable(QJsonValue(records.saveProgress), saveProgress::kFileName);
    benchmark::DoNotOptimize(cl::starPicture(store.readKeyNumber(QStringLiteral("starType"))));
    benchmark::DoNotOptimize(cl::rememberedRow(store.loadJsonTable(cl::kSelect2File),
                                               cl::rowKey(g.select0, g.select1)));
    const QJsonValue summary(cl::starSummary(chapters, figures));
    const QString file = cl::starSummaryFile(cl::bookCode(g.ccc, g.select0, g.select1));
    if (store.loadJsonTable(file) != summary)
        store.saveJsonTable(summary, file);
    benchmark::DoNotOptimize(
        cl::showsContinue(store.loadJsonTable(cl::kContinueFile), g.select0, g.select1));
    benchmark::DoNotOptimize(
        cl::hasStatistics(store.loadJsonTable(cl::kStatisticsFile), g.select0, g.select1));
    return chapters.size();
}

// 10,000 entries in each of the star, heart and note tables, a third of them on the book.
void fillRecords(Store &store, const std::vector<cl::Chapter> &chapters)
{
    QJsonObject stars, hearts, notes;
    int i = 0;
    for (const cl::Chapter &c : chapters) {
        for (const Question &q : c.questions) {
            if (i % 3 == 0 && stars.size() < 3334) {
                stars.insert(q.N, 1 + i % 3);
                hearts.insert(q.N, 1);
                notes.insert(q.N, QStringLiteral("記下 %1").arg(i));
            }
            ++i;
        }
    }
    for (int k = 0; stars.size() < 10000; ++k) {
        const QString N = QStringLiteral("other_%1").arg(k);
        stars.insert(N, 1 + k % 3);
        hearts.insert(N, 1);
        notes.insert(N, QStringLiteral("別本的筆記 %1").arg(k));
    }
    store.saveJsonTable(QJsonValue(stars), QStringLiteral("saveProgress.json"));
    store.saveJsonTable(QJsonValue(hearts), QStringLiteral("pastExam.json"));
    store.saveJsonTable(QJsonValue(notes), QStringLiteral("notebook.json"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BankSet set;
    std::printf("bank set: %zu banks, %lld bytes, packed %lld bytes; simdjson %s\n",
                set.texts.size(), static_cast<long long>(set.bytes),
                static_cast<long long>(set.packBytes),
                simdjson::get_active_implementation()->name().c_str());

    simdjson::dom::parser parser;
    auto parseAll = [&] {
        for (const simdjson::padded_string &text : set.texts) {
            simdjson::dom::element doc;
            if (parser.parse(text).get(doc) != simdjson::SUCCESS)
                qFatal("simdjson could not parse a bank");
            benchmark::DoNotOptimize(doc);
        }
    };

    QTemporaryDir docs;
    Store store(docs.path());
    Globals g;
    g.select0 = kCategory;
    g.select1 = kBook;
    g.ccc = g.input_level0ccc = set.ccc;

    inputData::setBankFolder(set.dir.path());
    std::printf("chapters: %zu\n", enter(store, g));

    // Forgetting the decoded banks (freeing them) is no part of an entry.
    auto forget = [&] { inputData::setBankFolder(set.dir.path()); };
    const bench::PairedResult first =
        bench::paired([&] { enter(store, g); }, parseAll, 21, 1, forget);
    bench::print("first entry of a run (banks decoded)", "chapter list", "simdjson DOM parse",
                 first);
    const bench::PairedResult again = bench::paired([&] { enter(store, g); }, parseAll);
    bench::print("entering again", "chapter list", "simdjson DOM parse", again);

    fillRecords(store, cl::bookChapters(g.ccc, g.select0, g.select1, inputData::bookQuestions(g)));
    const bench::PairedResult records = bench::paired([&] { enter(store, g); }, parseAll);
    bench::print("entering again, 10,000 stars, hearts and notes", "chapter list",
                 "simdjson DOM parse", records);
    const bench::PairedResult recordsFirst =
        bench::paired([&] { enter(store, g); }, parseAll, 21, 1, forget);
    bench::print("first entry, 10,000 stars, hearts and notes", "chapter list",
                 "simdjson DOM parse", recordsFirst);

    // Back from a quiz: one answer booked before each entry, so the star table is new each
    // time (shown beside the figure, which is the entries' own).
    const QString answered = QStringLiteral("07700_1_answered");
    int answers = 0;
    const bench::PairedResult afterAnswer =
        bench::paired([&] { enter(store, g); }, parseAll, 21, 1,
                      [&] { saveProgress::add(store, answered, ++answers % 2 ? 1 : -1); });
    bench::print("entering after one answer, 10,000 stars, hearts and notes", "chapter list",
                 "simdjson DOM parse", afterAnswer);

    // The figure is the worst of the four.
    bench::printRatio(std::max({first.ratioMedian, again.ratioMedian, records.ratioMedian,
                                recordsFirst.ratioMedian}),
                      3);
    return 0;
}
