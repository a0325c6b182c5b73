// launchQuiz on a large book: the whole book (a random quiz of 80) and one large chapter
// asked in full, with look-alike questions across chapters whose explanations are shared.

#include "lib/launchQuiz.h"
#include "lib/store.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

using namespace vastelo;

namespace {

constexpr int kChapterSize = 1000;

// A book of `questions` questions in chapters of kChapterSize. Every tenth question carries
// an explanation; every fifth repeats, in spacing and with another id, a question of the
// chapter before, so the launch finds look-alikes throughout the book. Every 50th stands in
// a passage group of three.
std::vector<LaunchChapter> book(int questions)
{
    std::vector<LaunchChapter> chapters;
    for (int i = 0; i < questions; ++i) {
        const int chapter = i / kChapterSize;
        if (i % kChapterSize == 0)
            chapters.push_back({QStringLiteral("第%1章").arg(chapter + 1), {}});
        const int source = i % 5 == 0 && chapter > 0 ? i - kChapterSize : i;
        QJsonObject o{{"N", QStringLiteral("b_%1").arg(i)},
                      {"Q", QStringLiteral("下列何者 %1 正確?\n").arg(source)},
                      {"A", QStringLiteral("甲 %1").arg(source)},
                      {"B", QStringLiteral("乙")},
                      {"C", QStringLiteral("丙 ")},
                      {"D", QStringLiteral("丁")},
                      {"R", QString(QChar(u'A' + source % 4))}};
        if (i % 10 == 0)
            o.insert("Link", QStringLiteral("解析 %1").arg(i));
        if (i % 50 < 3)
            o.insert("QQ", QStringLiteral("題組 %1").arg(i / 50));
        chapters.back().questions.push_back(Question::fromJson(o));
    }
    return chapters;
}

void launch(benchmark::State &state, int select2)
{
    QTemporaryDir dir;
    Store store(dir.path());
    store.writeKeyFile(QStringLiteral("setting_random"), 0.0);
    LaunchInput in;
    in.chapters = book(int(state.range(0)));
    in.select2 = select2;
    in.downloadedQuestions = QJsonObject();
    std::mt19937 rng(1);
    const RandomInt random = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    std::size_t asked = 0;
    for (auto _ : state) {
        const LaunchResult r = launchQuiz(store, in, random);
        asked = r.quizArray.size();
        benchmark::DoNotOptimize(asked);
    }
    state.counters["asked"] = double(asked);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The whole book: a random quiz of 80 questions.
void BM_LaunchWholeBook(benchmark::State &state)
{
    launch(state, 0);
}

// The last chapter, all of whose questions are asked and matched against the book.
void BM_LaunchLastChapter(benchmark::State &state)
{
    launch(state, int(state.range(0) / kChapterSize));
}

} // namespace

BENCHMARK(BM_LaunchWholeBook)->Arg(2000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchLastChapter)->Arg(2000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
