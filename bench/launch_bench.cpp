// The whole-book quiz launch on a book of 50,000 questions beside one of 5,000: the launch
// must grow with the book and no faster. Look-alike questions across chapters share
// explanations.

#include "lib/launchQuiz.h"
#include "lib/store.h"
#include "paired.h"

#include <QCoreApplication>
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

// One launch of the whole book (a random quiz of 80) with the files a user of the book has.
struct Launcher {
    QTemporaryDir dir;
    Store store{dir.path()};
    LaunchInput in;
    std::mt19937 rng{1};
    RandomInt random = [this](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };

    explicit Launcher(int questions)
    {
        store.writeKeyFile(QStringLiteral("setting_random"), 0.0);
        in.chapters = book(questions);
        in.select2 = 0;
        in.downloadedQuestions = QJsonObject();
    }
    std::size_t operator()()
    {
        const LaunchResult r = launchQuiz(store, in, random);
        benchmark::DoNotOptimize(r.quizArray.data());
        return r.quizArray.size();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Launcher large(50000), small(5000);
    std::printf("asked: %zu of 50,000, %zu of 5,000\n", large(), small());
    const bench::PairedResult r = bench::paired([&] { large(); }, [&] { small(); }, 31, 5);
    bench::print("whole-book quiz launch", "50,000 questions", "5,000 questions", r);
    // Ten times the book may take at most 12 times as long.
    bench::printRatio(r.ratioMedian, 12);
    return 0;
}
