// Start-up: the app from process start to its first screen drawn, less the 400 ms that the
// first screen waits by design, beside a bare Qt window with one CJK text; on a first start
// (empty documents folder: the category menu) and a returning one (the book list). Then the
// peak memory of the main road (book list, chapter list, a quiz, its results), beside the bare
// window. Each program is run headless as its own process.

#include "paired.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double ms = 0;
    long peakKb = 0;
};

// Runs a program to its end, returning its wall time and peak resident memory.
Run run(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not run to its end\n", args[0].c_str());
        std::exit(1);
    }
    const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start;
    return {d.count(), usage.ru_maxrss};
}

constexpr double kFirstScreenDelayMs = 400;

} // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", QDir::tempPath().toLocal8Bit().constData(), 0);
    const std::string app = VASTELO_APP, bare = VASTELO_BARE_WINDOW;

    QTemporaryDir returning;
    QFile select0(returning.path() + "/select0");
    if (!select0.open(QIODevice::WriteOnly) || select0.write("丙級檢定題庫") <= 0)
        return 1;
    select0.close();
    run({app, "--documents", returning.path().toStdString(), "--quit-on-first-screen"});

    std::vector<QTemporaryDir *> fresh;
    auto firstStart = [&] {
        auto *dir = new QTemporaryDir;
        fresh.push_back(dir);
        return run({app, "--documents", dir->path().toStdString(), "--quit-on-first-screen"});
    };
    double lastApp = 0;
    auto appTimed = [&](bool first) {
        const Run r = first ? firstStart()
                            : run({app, "--documents", returning.path().toStdString(),
                                   "--quit-on-first-screen"});
        lastApp = r.ms - kFirstScreenDelayMs;
    };

    // paired() times each side itself; a process's own figure (less the delay) is what counts,
    // so the sides hand their figures over instead.
    auto pairedRuns = [&](bool first) {
        std::vector<double> as, bs, ratios;
        for (int i = 0; i < 17; ++i) {
            double a = 0, b = 0;
            if (i % 2 == 0) {
                appTimed(first);
                a = lastApp;
                b = run({bare}).ms;
            } else {
                b = run({bare}).ms;
                appTimed(first);
                a = lastApp;
            }
            as.push_back(a);
            bs.push_back(b);
            ratios.push_back(a / b);
        }
        bench::PairedResult r;
        r.aMin = *std::min_element(as.begin(), as.end());
        r.bMin = *std::min_element(bs.begin(), bs.end());
        r.aMedian = bench::median(as);
        r.bMedian = bench::median(bs);
        r.ratioMin = *std::min_element(ratios.begin(), ratios.end());
        r.ratioMedian = bench::median(ratios);
        return r;
    };
    const bench::PairedResult first = pairedRuns(true);
    bench::print("first start to the category menu, less 400 ms", "app", "bare Qt window", first);
    const bench::PairedResult again = pairedRuns(false);
    bench::print("returning start to the book list, less 400 ms", "app", "bare Qt window", again);
    for (QTemporaryDir *d : fresh)
        delete d;

    QTemporaryDir shots;
    const Run road = run({app, "--tour", shots.path().toStdString()});
    const Run window = run({bare});
    std::printf("peak memory: main road (book list, chapter list, quiz, results) %.1f MB, "
                "bare Qt window %.1f MB, ratio %.2f\n",
                road.peakKb / 1024.0, window.peakKb / 1024.0,
                double(road.peakKb) / double(window.peakKb));

    bench::printRatio(std::max(first.ratioMedian, again.ratioMedian), 1.5);
    return 0;
}
