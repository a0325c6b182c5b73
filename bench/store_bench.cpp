// The store writing and reading a JSON table of about 300 KB (a trade bank's size), and a
// key file, in a temporary documents directory.

#include "bank_generator.h"
#include "lib/store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kTableBytes = 300 * 1024;

const QJsonArray &table()
{
    static const QJsonArray t = bench::generateTradeTable(kTableBytes);
    return t;
}

void BM_SaveJsonTable(benchmark::State &state)
{
    QTemporaryDir dir;
    Store store(dir.path());
    for (auto _ : state)
        store.saveJsonTable(QJsonValue(table()), QStringLiteral("saveProgress.json"));
    const qsizetype bytes = encodeJson(table()).size();
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_LoadJsonTable(benchmark::State &state)
{
    QTemporaryDir dir;
    Store store(dir.path());
    store.saveJsonTable(QJsonValue(table()), QStringLiteral("saveProgress.json"));
    for (auto _ : state) {
        const std::optional<QJsonValue> t =
            store.loadJsonTable(QStringLiteral("saveProgress.json"));
        if (!t || t->toArray().size() != table().size()) {
            state.SkipWithError("the table did not load back");
            return;
        }
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(state.iterations() * encodeJson(table()).size());
}

void BM_EncodeJson(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeJson(table()));
    state.SetBytesProcessed(state.iterations() * encodeJson(table()).size());
}

// Qt's own compact encoder, for comparison with encodeJson().
void BM_QtToJson(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(table()).toJson(QJsonDocument::Compact));
    state.SetBytesProcessed(state.iterations() * encodeJson(table()).size());
}

void BM_WriteReadKeyFile(benchmark::State &state)
{
    QTemporaryDir dir;
    Store store(dir.path());
    double n = 0;
    for (auto _ : state) {
        store.writeKeyFile(QStringLiteral("sumAllNum"), ++n);
        benchmark::DoNotOptimize(store.readKeyNumber(QStringLiteral("sumAllNum")));
    }
}

BENCHMARK(BM_SaveJsonTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJsonTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteReadKeyFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
