// Load on loopback, bounded in count and time: codes stay unique across two instances that
// share a database, and concurrent uploads and downloads lose nothing.

#include "db_dump.h"
#include "engine_test.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <set>
#include <thread>

namespace vastelo::server::testing {
namespace {

// Puts two server processes on one database under concurrent HTTP load, then checks what the
// clients saw and what the database holds. Each test starts both instances, builds one client per
// thread, and holds the threads at a latch so that their requests overlap. Threads report through
// atomics or a mutex-guarded vector, and the totals are checked after every thread has been
// joined. The helper here counts dump lines that begin with a prefix, which gives the number of
// rows of one table: a match in the middle of a line is skipped.
std::size_t countLines(const std::string &text, const std::string &prefix)
{
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; ++at)
        if (at == 0 || text[at - 1] == '\n')
            ++count;
    return count;
}

class LoadTest : public EngineTest {
protected:
    // Two instances on this test's database, without rate limits.
    void startTwo()
    {
        for (auto &server : m_servers) {
            // Limits of 0 switch the per-client limits off. All requests come from the same
            // machine, so they would otherwise count against the load itself.
            server = startServer({"--count-limit", "0", "--upload-limit", "0", "--threads", "32"});
            ASSERT_TRUE(server->running());
        }
    }
    // Spreads clients by parity: of 100 threads, 50 talk to each instance. startTwo() must have
    // run first, as the pointers are null until then.
    ServerProcess &server(std::size_t i) { return *m_servers[i % 2]; }

private:
    std::unique_ptr<ServerProcess> m_servers[2];
};

class CodeLoadTest : public LoadTest {};

TEST_P(CodeLoadTest, AThousandConcurrentCodesAcrossTwoInstancesAreDistinct)
{
    startTwo();
    constexpr int kThreads = 100;
    constexpr int kEach = 10;
    std::mutex mutex;
    std::vector<std::string> codes;
    std::atomic<int> failures{0};
    // The count must equal the number of threads that arrive, or arrive_and_wait() would block
    // forever.
    std::latch ready(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it. Everything captured
        // by reference outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            auto client = server(t).client();
            ready.arrive_and_wait(); // all threads start asking at once
            for (int i = 0; i < kEach; ++i) {
                auto reply = client->Get("/apps/quiz/count.php");
                if (!reply || reply->status != 200 ||
                    reply->get_header_value("X-Owner-Token").empty()) {
                    ++failures;
                    continue;
                }
                // The lock is taken after the reply has arrived, so the requests themselves still
                // run in parallel.
                std::lock_guard lock(mutex);
                codes.push_back(reply->body);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();

    EXPECT_EQ(failures, 0);
    ASSERT_EQ(codes.size(), std::size_t(kThreads * kEach));
    const std::set<std::string> distinct(codes.begin(), codes.end());
    EXPECT_EQ(distinct.size(), codes.size());
    for (const std::string &code : distinct)
        EXPECT_GT(std::stoll(code), 1) << code;
    // Each code handed out has exactly one row, 1000 in all, so neither instance lost or doubled
    // one. The space after the table name keeps longer names with the same start out of the count.
    EXPECT_EQ(countLines(dumpDatabase(database()), "share_codes "), codes.size());
}

// The thousand codes on two instances are the case of the shared PostgreSQL; SQLite is
// meant for one instance, but two processes on one file must not collide either.
VASTELO_ON_BOTH_ENGINES(CodeLoadTest);

class TrafficLoadTest : public LoadTest {};

TEST_P(TrafficLoadTest, ConcurrentUploadsAndDownloadsLoseNothing)
{
    startTwo();
    constexpr int kCodes = 16;
    constexpr int kVersions = 8;
    constexpr int kReaders = 8;
    constexpr int kReadsEach = 60;

    std::vector<IssuedCode> codes;
    std::vector<std::vector<std::string>> versions(kCodes);
    {
        auto client = server(0).client();
        for (int c = 0; c < kCodes; ++c) {
            codes.push_back(requestCode(*client));
            // Every version has its own tag, such as c3v5, so a body can be traced to one code and
            // one upload. The threads only read these vectors, which is why they need no lock.
            for (int v = 0; v < kVersions; ++v)
                versions[c].push_back(
                    quizJson(20 + v, 200, "", "c" + std::to_string(c) + "v" + std::to_string(v)));
        }
    }

    std::atomic<int> uploadFailures{0}, torn{0}, readFailures{0}, reads{0};
    std::latch ready(kCodes + kReaders);
    std::vector<std::thread> threads;
    for (int c = 0; c < kCodes; ++c) {
        threads.emplace_back([&, c] {
            auto client = server(c).client();
            ready.arrive_and_wait();
            // One thread alone uploads for a code, in order, so the last version is known to be
            // the one that must remain.
            for (const std::string &quiz : versions[c]) {
                auto reply = uploadQuiz(*client, codes[c].code + ".json", quiz, codes[c].token);
                if (!reply || reply->status != 200)
                    ++uploadFailures;
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            auto client = server(r + 1).client();
            ready.arrive_and_wait();
            for (int i = 0; i < kReadsEach; ++i) {
                // Readers start 7 codes apart and wrap around: reader 2 starts at code 14, then
                // reads 15, 0, 1. Each one meets codes uploaded through both instances.
                const int c = (r * 7 + i) % kCodes;
                auto reply = downloadQuiz(*client, codes[c].code);
                if (!reply) {
                    ++readFailures;
                } else if (reply->status == 200) {
                    ++reads;
                    // A quiz is read whole, as one of the versions uploaded for its code, never
                    // half.
                    if (std::find(versions[c].begin(), versions[c].end(), reply->body) ==
                        versions[c].end())
                        ++torn;
                } else if (reply->body != "Not Found") {
                    ++readFailures;
                }
            }
        });
    }
    for (auto &thread : threads)
        thread.join();

    EXPECT_EQ(uploadFailures, 0);
    EXPECT_EQ(readFailures, 0);
    EXPECT_EQ(torn, 0);
    // Without at least one successful read, the check for torn quizzes would prove nothing.
    EXPECT_GT(reads, 0);
    auto client = server(1).client();
    for (int c = 0; c < kCodes; ++c) {
        auto reply = downloadQuiz(*client, codes[c].code);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, versions[c].back()) << "code " << codes[c].code;
    }
    // Later uploads replace the row of their code: 16 rows remain, not 16 * 8 = 128.
    EXPECT_EQ(countLines(dumpDatabase(database()), "quizzes "), std::size_t(kCodes));
}

VASTELO_ON_BOTH_ENGINES(TrafficLoadTest);

} // namespace
} // namespace vastelo::server::testing
