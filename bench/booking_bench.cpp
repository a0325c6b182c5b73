// Booking one answer in the question screen with a star store of 10,000 entries, beside one
// atomic synced write of the same bytes (a temporary file written, synced and renamed over
// the old one): the answer's whole path through the store, with every file it writes.

#include "lib/quizRun.h"
#include "lib/saveProgress.h"
#include "lib/store.h"
#include "paired.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

using namespace vastelo;

namespace {

constexpr int kQuestions = 80;

// One atomic synced write of `bytes` over `path`.
void syncedWrite(const QByteArray &bytes, const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size() ||
        ::fsync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(temporary.constData(), target.constData()) != 0)
        qFatal("the synced write failed");
}

struct Quiz {
    QTemporaryDir dir;
    Store store{dir.path()};
    std::vector<Question> quizArray;
    QString select0 = QStringLiteral("丙級檢定題庫"), select1 = QStringLiteral("烘焙食品");
    QString select2 = QStringLiteral("第1章");
    bool continueQuizMode = false;
    int starCount = 0, starCountAll = 3 * kQuestions;
    QuizRun run;
    AddStarFn add = [this](const QString &N, int change) {
        return saveProgress::add(store, N, change).change;
    };

    QuizHandOver handOver()
    {
        return {quizArray, select0, select1, select2, continueQuizMode, starCount, starCountAll};
    }

    Quiz()
    {
        QJsonObject stars;
        for (int i = 0; i < 10000; ++i)
            stars.insert(QStringLiteral("07700_%1_%2").arg(1 + i % 8).arg(i), 1 + i % 3);
        store.saveJsonTable(QJsonValue(stars), saveProgress::kFileName);
        for (int i = 0; i < kQuestions; ++i) {
            quizArray.push_back(
                Question::fromJson({{"N", QStringLiteral("07700_1_%1").arg(i * 7)},
                                    {"Q", QStringLiteral("下列何者正確？%1").arg(i)},
                                    {"A", "甲"},
                                    {"B", "乙"},
                                    {"C", "丙"},
                                    {"D", "丁"},
                                    {"R", "B"}}));
        }
        restart();
    }

    void restart()
    {
        startRun(run, handOver(), store, 1800000000, [](std::vector<int> &) {});
    }

    // Answers the current question, right or wrong by turns, and moves on.
    void answer()
    {
        if (run.nowNum > run.size())
            restart();
        checkAnswer(run, handOver(), store, add, Reply{run.nowNum % 2 ? 2 : 1});
        ++run.nowNum;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Quiz quiz;
    QFile progress(quiz.dir.path() + "/saveProgress.json");
    if (!progress.open(QIODevice::ReadOnly))
        qFatal("no star store");
    const QByteArray bytes = progress.readAll();
    progress.close();
    std::printf("star store: %lld bytes, 10,000 entries\n", static_cast<long long>(bytes.size()));

    QTemporaryDir other;
    const QString target = other.path() + "/saveProgress.json";
    const bench::PairedResult r =
        bench::paired([&] { quiz.answer(); }, [&] { syncedWrite(bytes, target); }, 31);
    bench::print("booking one answer", "the answer booked", "one synced write of the bytes", r);
    bench::printRatio(r.ratioMedian, 1.5);
    return 0;
}
