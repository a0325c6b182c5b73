// Decoding the banks that a chapter-list visit decodes (about 1 MB of JSON, and five times
// that) with Qt's QJsonDocument, beside a bare parse of the same bytes by simdjson. Prints the
// ratio of the two from this run.

#include "bank_generator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <simdjson.h>
#include <string>

namespace {

const std::vector<bench::SyntheticBank> &banks(int scale)
{
    static std::map<int, std::vector<bench::SyntheticBank>> made;
    auto it = made.find(scale);
    if (it == made.end())
        it = made.emplace(scale, bench::generateBanks(scale)).first;
    return it->second;
}

void BM_QtJsonDecode(benchmark::State &state)
{
    const auto &input = banks(static_cast<int>(state.range(0)));
    qsizetype records = 0;
    for (auto _ : state) {
        records = 0;
        for (const bench::SyntheticBank &b : input) {
            const QJsonDocument doc = QJsonDocument::fromJson(b.json);
            records += doc.array().size();
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(state.iterations() * bench::totalBytes(input));
    state.counters["records"] = static_cast<double>(records);
}

void BM_SimdjsonParse(benchmark::State &state)
{
    const auto &input = banks(static_cast<int>(state.range(0)));
    std::vector<simdjson::padded_string> texts;
    for (const bench::SyntheticBank &b : input)
        texts.emplace_back(b.json.constData(), static_cast<std::size_t>(b.json.size()));
    simdjson::dom::parser parser;
    std::size_t records = 0;
    for (auto _ : state) {
        records = 0;
        for (const simdjson::padded_string &text : texts) {
            simdjson::dom::element doc;
            if (parser.parse(text).get(doc) != simdjson::SUCCESS) {
                state.SkipWithError("simdjson could not parse a bank");
                return;
            }
            records += simdjson::dom::array(doc).size();
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(state.iterations() * bench::totalBytes(input));
    state.counters["records"] = static_cast<double>(records);
}

BENCHMARK(BM_QtJsonDecode)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParse)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// The console report, remembering each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        for (const char *scale : {"1", "5"}) {
            const auto qt = m_times.find(std::string("BM_QtJsonDecode/") + scale);
            const auto sj = m_times.find(std::string("BM_SimdjsonParse/") + scale);
            if (qt == m_times.end() || sj == m_times.end() || sj->second <= 0)
                continue;
            const double mb = static_cast<double>(bench::totalBytes(banks(std::stoi(scale)))) /
                              (1024.0 * 1024.0);
            std::printf("%.2f MB of banks: Qt %.3f ms, simdjson %.3f ms, "
                        "Qt/simdjson ratio: %.1f\n",
                        mb, qt->second, sj->second, qt->second / sj->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (int scale : {1, 5}) {
        const auto &b = banks(scale);
        std::printf("scale %d: %zu banks, %lld bytes (entrance-exam banks %lld)\n", scale,
                    b.size(), static_cast<long long>(bench::totalBytes(b)),
                    static_cast<long long>(bench::totalBytes({b.begin() + 3, b.end()})));
    }
    std::printf("simdjson implementation: %s\n",
                simdjson::get_active_implementation()->name().c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
