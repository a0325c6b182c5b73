// vastelo-server: the content server of the Vastelo app. See server/README.md.

#include "content_server.h"
#include "options.h"
#include "quiz_check.h"
#include "server_log.h"
#include "store.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <sstream>
#include <thread>

using namespace vastelo::server;

namespace {

int setCorrections(const Options &options)
{
    const std::string &file = options.correctionsFile;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        std::cerr << "corrections: cannot read " << file << ": " << error.message() << "\n";
        return 1;
    }
    if (size > kMaxCorrectionsBytes) {
        std::cerr << "corrections: " << file << " is larger than " << kMaxCorrectionsBytes
                  << " bytes; the served map is unchanged\n";
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in) {
        std::cerr << "corrections: cannot read " << file << "\n";
        return 1;
    }
    const std::string body = content.str();
    if (auto problem = overrideMapProblem(body)) {
        std::cerr << "corrections: " << file << " is not a question override map (" << *problem
                  << "); the served map is unchanged\n";
        return 1;
    }
    auto store = openStore(options.database, options.dataDir, 1);
    store->setCorrections(body);
    std::cout << "corrections: " << file << " (" << body.size() << " bytes) is now served from "
              << describeDatabase(options.database, options.dataDir) << "\n";
    return 0;
}

// Seconds since the Unix epoch at 00:00 UTC of `date` (YYYY-MM-DD); 0 for an empty text.
std::int64_t startOfDay(const std::string &date)
{
    if (date.empty())
        return 0;
    std::tm day{};
    day.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    day.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    day.tm_mday = std::stoi(date.substr(8, 2));
    return static_cast<std::int64_t>(timegm(&day));
}

std::string utcTime(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%SZ", &utc);
    return stamp;
}

// What users wrote, one block per report, for the makers to read in a terminal: control
// characters other than line breaks are shown as "?" so that no report can drive the
// terminal.
std::string printable(std::string text)
{
    for (char &c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            c = '?';
    return text;
}

int listReports(const Options &options)
{
    auto store = openStore(options.database, options.dataDir, 1);
    const auto reports = store->reports(startOfDay(options.reportsSince));
    for (const Report &report : reports) {
        std::cout << "#" << report.id << " " << utcTime(report.createdAt) << " " << report.kind;
        if (!report.question.empty())
            std::cout << " " << printable(report.question);
        if (!report.contact.empty())
            std::cout << " <" << printable(report.contact) << ">";
        std::cout << "\n" << printable(report.text) << "\n\n";
    }
    std::cerr << reports.size() << (reports.size() == 1 ? " report" : " reports") << "\n";
    return 0;
}

std::string displayAddress(const std::string &host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

int serve(const Options &options)
{
    // SIGTERM and SIGINT are taken by one watcher thread (every thread started from here on
    // inherits the mask), so that shutdown runs as ordinary code rather than in a signal
    // handler. A client that hangs up mid-reply must not kill the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto store = openStore(options.database, options.dataDir, options.threads);
    ContentServer server(options, *store);
    if (!server.bind())
        return 1;

    std::atomic<bool> finished{false};
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (finished)
            return;
        logLine(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
        // The first stop may come before the accept loop has started; repeat until it ends.
        while (!finished) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    logLine("database: " + describeDatabase(options.database, options.dataDir));
    logLine(std::to_string(server.ioThreads()) + " I/O threads, " +
            std::to_string(options.threads) + " database threads");
    logLine("listening on http://" + displayAddress(options.listen) + ":" +
            std::to_string(server.port()) + options.basePath);
    server.serve();
    finished = true;
    pthread_kill(watcher.native_handle(), SIGTERM); // wakes the watcher if no signal came
    watcher.join();
    logLine("stopped");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string error;
    const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "vastelo-server: " << error << "\n\n" << usageText();
        return 2;
    }
    try {
        switch (options->command) {
        case Options::Command::Help:
            std::cout << usageText();
            return 0;
        case Options::Command::Corrections:
            return setCorrections(*options);
        case Options::Command::Reports:
            return listReports(*options);
        case Options::Command::Serve:
            return serve(*options);
        }
    } catch (const std::exception &failure) {
        std::cerr << "vastelo-server: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
