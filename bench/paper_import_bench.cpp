// Importing an official paper of 2,000 questions from PDF, against poppler's own text
// extraction of the same PDF: the import is that extraction plus reading the questions and
// writing the bank, so its time over the extraction's says what the reading costs.

#include "bank/bankFormat.h"
#include "paper.h"
#include "support.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <poppler-document.h>
#include <poppler-page.h>

namespace {

constexpr int kQuestions = 2000;
constexpr int kPerChapter = 250;
constexpr int kLinesPerPage = 50;

// The paper's pages: eight work items of 250 questions; every question fills one printed line,
// every seventh wraps onto a second, and every page starts with a running header and ends
// with its number.
QList<QStringList> paperPages()
{
    QStringList lines;
    for (int i = 0; i < kQuestions; ++i) {
        const int number = i % kPerChapter + 1;
        if (number == 1)
            lines << QStringLiteral("工作項目 %1：烘焙原料與製作第%2部分")
                         .arg(i / kPerChapter + 1, 2, 10, QLatin1Char('0'))
                         .arg(i / kPerChapter + 1);
        const QString question =
            QStringLiteral("%1. (%2) 麵糰第%3次攪拌時，下列何種材料應最後加入以避免影響筋性？")
                .arg(number)
                .arg(i % 4 + 1)
                .arg(i);
        const QString options = QStringLiteral("①鹽%1公克②酵母③奶油④砂糖。").arg(i % 9 + 1);
        if (i % 7 == 0)
            lines << question << options;
        else
            lines << question + options;
    }
    QList<QStringList> pages;
    for (qsizetype at = 0; at < lines.size(); at += kLinesPerPage) {
        QStringList page{QStringLiteral("烘焙食品 丙級 學科測試題庫")};
        page += lines.mid(at, kLinesPerPage);
        page << QStringLiteral("第 %1 頁").arg(pages.size() + 1);
        pages << page;
    }
    return pages;
}

const QString &paperPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("paper.pdf");
        if (!banktest::writePaperPdf(p, paperPages()))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(p));
        return p;
    }();
    return path;
}

// poppler's text of every page, nothing more.
void BM_PopplerText(benchmark::State &state)
{
    const std::string path = paperPath().toStdString();
    std::size_t chars = 0;
    for (auto _ : state) {
        const std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
        for (int i = 0; i < doc->pages(); ++i) {
            const std::unique_ptr<poppler::page> page(doc->create_page(i));
            chars += page->text(poppler::rectf(), poppler::page::physical_layout).size();
        }
    }
    benchmark::DoNotOptimize(chars);
}
BENCHMARK(BM_PopplerText)->Unit(benchmark::kMillisecond);

// The import: the PDF's text, the records read from it, the bank's JSON text.
void BM_ImportPaper(benchmark::State &state)
{
    QString error, problem;
    qsizetype questions = 0;
    for (auto _ : state) {
        const std::optional<QStringList> pages = bank::pdfPages(paperPath(), error);
        const bank::Paper paper = bank::readPaper(pages.value_or(QStringList()), "07700");
        const QByteArray json = vastelo::bankformat::writeBank(paper.records);
        benchmark::DoNotOptimize(json.size());
        questions = paper.records.size();
        if (!paper.problems.empty())
            problem = QStringLiteral("page %1, line %2: %3")
                          .arg(paper.problems.front().page)
                          .arg(paper.problems.front().line)
                          .arg(paper.problems.front().message);
    }
    state.counters["questions"] = double(questions);
    if (questions != kQuestions || !problem.isEmpty()) {
        static std::string message;
        message = "the paper did not import whole: " + (error + problem).toStdString();
        state.SkipWithError(message.c_str());
    }
}
BENCHMARK(BM_ImportPaper)->Unit(benchmark::kMillisecond);

// Prints the import's time as a ratio to the extraction's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void printRatio() const
    {
        const auto text = m_ms.find("BM_PopplerText"), import = m_ms.find("BM_ImportPaper");
        if (text == m_ms.end() || import == m_ms.end() || text->second <= 0)
            return;
        std::printf("%d questions: import %.1f ms, poppler text %.1f ms\n", kQuestions,
                    import->second, text->second);
        std::printf("ratio %.2f (goal 1.5)\n", import->second / text->second);
    }

private:
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the PDF writer's fonts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    paperPath();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
