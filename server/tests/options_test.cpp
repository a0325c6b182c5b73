// The command line: defaults, every option, and the mistakes it refuses.

#include "http_server.h"
#include "options.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace vastelo::server {
namespace {

// Passes argument lists, without a program name, to parseOptions() and checks the resulting
// options, or the refusal and its error text. With no arguments the command is to serve, while
// corrections and reports are chosen by a leading word. The last two tests check how the server
// sizes itself: by the cores it may use, and by the I/O threads derived from a number of cores.
TEST(OptionsTest, DefaultsServeOnLoopbackWithSqliteInTheDataFolder)
{
    std::string error;
    const auto options = parseOptions({}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, Options::Command::Serve);
    EXPECT_EQ(options->listen, "127.0.0.1");
    EXPECT_EQ(options->port, 8760);
    EXPECT_EQ(options->basePath, "/");
    EXPECT_EQ(options->dataDir, "server-data");
    EXPECT_EQ(options->database, "");
}

TEST(OptionsTest, ReadsEveryOption)
{
    std::string error;
    const auto options =
        parseOptions({"--listen", "0.0.0.0", "--port", "9000", "--base-path", "quiz/v1", "--data",
                      "/srv/v", "--db", "postgresql://db/vastelo", "--threads", "8",
                      "--count-limit", "0", "--upload-limit", "5"},
                     error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->listen, "0.0.0.0");
    EXPECT_EQ(options->port, 9000);
    // The base path is normalised to begin and end with a slash, whichever of them was left out.
    EXPECT_EQ(options->basePath, "/quiz/v1/");
    EXPECT_EQ(options->dataDir, "/srv/v");
    EXPECT_EQ(options->database, "postgresql://db/vastelo");
    EXPECT_EQ(options->threads, 8u);
    // Zero is a valid value for a request limit, while the thread count, the header timeout and
    // the connection limit refuse it.
    EXPECT_EQ(options->countPerMinute, 0u);
    EXPECT_EQ(options->uploadPerMinute, 5u);

    // A command word comes first, followed by its own argument if it takes one, and then the
    // options it shares with serving.
    const auto corrections = parseOptions({"corrections", "fix.json", "--data", "d"}, error);
    ASSERT_TRUE(corrections) << error;
    EXPECT_EQ(corrections->command, Options::Command::Corrections);
    EXPECT_EQ(corrections->correctionsFile, "fix.json");
    EXPECT_EQ(corrections->dataDir, "d");

    const auto limits =
        parseOptions({"--io-threads", "3", "--report-limit", "2", "--max-connections", "100",
                      "--max-connections-per-client", "7", "--header-timeout", "4",
                      "--body-timeout", "9", "--idle-timeout", "11", "--trusted-proxy", "10.0.0.1",
                      "--trusted-proxy", "::ffff:10.0.0.2"},
                     error);
    ASSERT_TRUE(limits) << error;
    EXPECT_EQ(limits->ioThreads, 3u);
    EXPECT_EQ(limits->reportsPerMinute, 2u);
    EXPECT_EQ(limits->maxConnections, 100u);
    EXPECT_EQ(limits->maxConnectionsPerClient, 7u);
    EXPECT_EQ(limits->headerSeconds, 4u);
    EXPECT_EQ(limits->bodySeconds, 9u);
    EXPECT_EQ(limits->idleSeconds, 11u);
    EXPECT_EQ(limits->trustedProxies, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));

    const auto reports = parseOptions({"reports", "--since", "2026-02-28", "--data", "d"}, error);
    ASSERT_TRUE(reports) << error;
    EXPECT_EQ(reports->command, Options::Command::Reports);
    EXPECT_EQ(reports->reportsSince, "2026-02-28");
}

TEST(OptionsTest, RefusesMistakes)
{
    // Each row has one mistake: a missing or empty value, a number out of range (65536 is one
    // above the highest port) or with trailing characters, a base path with an empty segment or
    // special characters, an unknown option or word, a host name where an address is needed, or a
    // date that does not exist or is not written in full.
    const std::vector<std::vector<std::string>> cases = {
        {"--port"},
        {"--port", "65536"},
        {"--port", "80x"},
        {"--port", "-1"},
        {"--threads", "0"},
        {"--count-limit", "many"},
        {"--base-path", "/a//b"},
        {"--base-path", "/a b/"},
        {"--base-path", "/(.*)/"},
        {"--listen", ""},
        {"--verbose", "1"},
        {"serve"},
        {"corrections"},
        {"corrections", "--data", "d"},
        {"--trusted-proxy", "proxy.example.org"},
        {"--header-timeout", "0"},
        {"--max-connections", "0"},
        {"--since", "2026-01-01"}, // only for reports
        {"reports", "--since", "2026-13-01"},
        {"reports", "--since", "26-1-1"},
    };
    for (const auto &args : cases) {
        std::string error;
        EXPECT_FALSE(parseOptions(args, error)) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty()) << testing::PrintToString(args);
    }
}

// `--io-threads 0` (the default): one I/O thread per four cores, and never none on a machine
// of one to three cores.
TEST(IoThreadsTest, OnePerFourCoresAndAtLeastOne)
{
    // The quotient is rounded up: 5 cores give 2 threads and 15 give 4, while 1 to 4 cores give 1.
    const struct {
        unsigned cores, threads;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 2}, {15, 4}, {16, 4}, {64, 16}};
    for (const auto &c : cases)
        EXPECT_EQ(defaultIoThreads(c.cores), c.threads) << c.cores << " cores";
}

// A server confined to some cores (a CPU set, taskset) sizes itself by those.
TEST(IoThreadsTest, CountsTheCoresTheProcessMayRunOn)
{
    // The present mask is saved first, both to choose a permitted core and to restore it
    // afterwards.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    // Core 0 may itself be excluded, so the first permitted one is searched for. A mask read
    // successfully has at least one core, so the loop ends.
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // The result is kept and the mask restored before anything is compared, so a wrong count does
    // not leave later tests confined to one core.
    const unsigned confined = usableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(confined, 1u);
    EXPECT_EQ(usableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
}

} // namespace
} // namespace vastelo::server
