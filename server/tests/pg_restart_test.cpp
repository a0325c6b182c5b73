// PostgreSQL stopped and started again under a running server: while it is down every request
// gets 503 within its deadline and /health says so; once it is back, the same server process
// serves again, with everything stored before still there.

#include "pg_cluster.h"
#include "quiz_fixtures.h"
#include "server_process.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vastelo::server::testing {
namespace {

// A client that gives up after `seconds`: a request that hangs fails the test instead of
// holding it.
std::unique_ptr<httplib::Client> patientClient(const ServerProcess &server, int seconds)
{
    auto client = server.client();
    client->set_connection_timeout(seconds);
    client->set_read_timeout(seconds);
    client->set_write_timeout(seconds);
    return client;
}

TEST(PgRestartTest, RequestsGet503WhileTheDatabaseIsDownAndAreServedOnceItIsBack)
{
    PgCluster cluster;
    ASSERT_EQ(cluster.problem(), "");
    ASSERT_EQ(cluster.createDatabase("restart"), "");
    ServerProcess server({"--db", cluster.uri("restart"), "--threads", "4"});
    ASSERT_TRUE(server.running());
    auto client = patientClient(server, 12);
    const std::string quiz = quizJson(8, 40, "重啟前");
    const IssuedCode before = shareQuiz(*client, quiz);
    // Every pooled connection has been used, so all of them go stale with the restart.
    ASSERT_EQ(client->Get("/health")->status, 200);

    ASSERT_EQ(cluster.stop(), "");
    // Many at once, on several connections: each is answered with 503, none hangs.
    std::atomic<int> unavailable{0}, other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            auto mine = patientClient(server, 12);
            for (int i = 0; i < 4; ++i) {
                auto reply = (t + i) % 3 == 0   ? mine->Get("/health")
                             : (t + i) % 3 == 1 ? downloadQuiz(*mine, before.code)
                                                : mine->Get("/apps/quiz/count.php");
                if (reply && reply->status == 503 && reply->body == "Error")
                    ++unavailable;
                else
                    ++other;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(unavailable, 32);
    EXPECT_EQ(other, 0);
    auto upload = uploadQuiz(*client, before.code + ".json", quizJson(3), before.token);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 503);
    EXPECT_NE(server.log().find("503 database unavailable"), std::string::npos);

    ASSERT_EQ(cluster.start(), "");
    auto health = client->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto download = downloadQuiz(*client, before.code);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->body, quiz);
    // Codes still come from the sequence, and the failed upload changed nothing.
    const std::string after = quizJson(4, 20, "重啟後");
    const IssuedCode next = shareQuiz(*client, after);
    EXPECT_GT(std::stoll(next.code), std::stoll(before.code));
    EXPECT_EQ(downloadQuiz(*client, next.code)->body, after);
    EXPECT_TRUE(server.running());
    EXPECT_EQ(server.terminate(), 0);
}

} // namespace
} // namespace vastelo::server::testing
