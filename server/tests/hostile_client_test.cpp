// The server against clients that mean it harm, on loopback: endless chunked bodies, range
// lists, huge objects, millions of headers, slow drippers, connection floods, forged
// addresses and refusal floods. Each is refused cheaply and the server keeps serving. (Their
// memory and time are measured by server/bench/hostile_bench.)

#include "db_dump.h"
#include "engine_test.h"
#include "raw_connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace vastelo::server::testing {
namespace {

using namespace std::chrono_literals;

// Most tests here start a server with small limits, open raw sockets from chosen loopback
// addresses, and send what an ordinary HTTP client would not. The outcome is then read from the
// reply, from the server's log, or from how much the server accepted before it stopped reading.
// Tests that try to change a stored quiz also compare database dumps from before and after. Many
// end with a health check on a new connection, to show that the server still answers others.
constexpr std::size_t kMiB = 1024 * 1024;

// Counts matches that do not overlap, since the search moves on by the needle's whole length: "aa"
// is found twice in "aaaa". The needle must not be empty, or the search would stay in one place.
std::size_t countOf(const std::string &text, const std::string &needle)
{
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(needle, at)) != std::string::npos;
         at += needle.size())
        ++count;
    return count;
}

// Waits (boundedly) until the server's log holds `needle`.
bool logShows(const ServerProcess &server, const std::string &needle)
{
    // A steady clock keeps the wait at ten seconds even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        // The whole log is searched each time, so a line written earlier in the same test matches
        // at once.
        if (server.log().find(needle) != std::string::npos)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// One request over a fresh connection from `from`; the whole reply.
std::string rawRequest(int port, const std::string &request, const std::string &from = "127.0.0.1")
{
    // `from` picks the loopback address the server sees as the peer. A failed connect or send
    // gives an empty string and no test failure of its own, so the caller's check of the reply
    // must catch it.
    RawConnection connection(port, from);
    if (!connection.connected() || !connection.send(request))
        return {};
    return connection.reply();
}

std::string get(const std::string &path, const std::string &extraHeaders = "")
{
    // The blank line that ends the head follows `extraHeaders` directly, so each header passed in
    // must bring its own line end.
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

bool healthy(const ServerProcess &server)
{
    auto client = server.client();
    // With timeouts of one second, a server that is alive but stalled counts as unhealthy.
    client->set_connection_timeout(1);
    client->set_read_timeout(1);
    auto reply = client->Get("/health");
    return reply && reply->status == 200 && reply->body == "OK";
}

// The multipart head of an upload of code `code`, to be followed by the file's bytes.
std::string uploadHead(const IssuedCode &code, const std::string &framing)
{
    // `framing` is the Content-Length or Transfer-Encoding line with its line end. The boundary
    // named here must match the one in the part head that the caller sends next.
    return "POST /apps/quiz/uploadQuiz.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: multipart/form-data; boundary=b0undary\r\nX-Owner-Token: " +
           code.token + "\r\n" + framing + "\r\n";
}

std::string chunk(std::string_view data)
{
    // The size is written in hexadecimal, so 64 KiB of data gives "10000" before it. Empty data
    // would give the zero chunk that ends a body. The buffer has room for the 16 digits of a
    // 64-bit size, the line end and the terminator.
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + std::string(data) + "\r\n";
}

// Adds nothing to its base. It gives these tests a suite name of their own, so that the last line
// of the file can choose their engine.
class HostileClientTest : public EngineTest {};

TEST_P(HostileClientTest, ChunkedBodiesAreCutOffAtTheLimit)
{
    auto server = startServer();
    ASSERT_TRUE(server->running());
    auto client = server->client();
    const std::string stored = quizJson(5, 30, "原本的");
    // A real code and its token make the upload acceptable in everything but its size, so the 413
    // cannot come from a wrong owner.
    const IssuedCode code = shareQuiz(*client, stored);
    const std::string before = dumpDatabase(database());

    struct Row {
        const char *name;
        std::string head;
        std::string first; // the body's first bytes, before the padding
        int status;
    };
    const std::string partHead = "--b0undary\r\nContent-Disposition: form-data; name=\"myfile\"; "
                                 "filename=\"" +
                                 code.code + ".json\"\r\n\r\n";
    // Both ways of framing a body are covered: a chunked one gives no length in advance, while the
    // last row announces all 600 MiB in its head. The second row shows that an unknown path is no
    // way round the cut-off.
    const std::vector<Row> rows = {
        {"600 MiB of padding after a valid quiz",
         uploadHead(code, "Transfer-Encoding: chunked\r\n"), chunk(partHead + quizJson(3)), 413},
        {"600 MiB to a path that takes no body",
         "POST /elsewhere HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", "",
         404},
        {"600 MiB announced by Content-Length",
         uploadHead(code, "Content-Length: " + std::to_string(600 * kMiB) + "\r\n"), partHead,
         413},
    };
    const std::string padding = chunk(std::string(64 * 1024, ' '));
    for (const Row &row : rows) {
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.connected()) << row.name;
        ASSERT_TRUE(connection.send(row.head + row.first)) << row.name;
        std::size_t sent = 0;
        // Padding must match the framing. A chunked body needs whole chunks, while under
        // Content-Length the bare spaces are themselves the body.
        const bool chunked = row.head.find("chunked") != std::string::npos;
        // A send that fails ends the loop, so `sent` counts only the blocks that went out in full.
        // Without a cut-off it would run 9,600 times.
        while (sent < 600 * kMiB &&
               connection.send(chunked ? padding : std::string(64 * 1024, ' '), 2000ms))
            sent += 64 * 1024;
        // The server stopped reading soon after the limit: what the kernel buffers took is all
        // that went out, far from the 600 MiB.
        EXPECT_LT(sent, 64 * kMiB) << row.name;
        // The status is looked for in the log because a connection closed with unread input may be
        // reset before the client can read the reply.
        EXPECT_TRUE(logShows(*server, ": " + std::to_string(row.status) + " ")) << row.name;
    }
    EXPECT_EQ(dumpDatabase(database()), before);
    EXPECT_EQ(downloadQuiz(*client, code.code)->body, stored);
    EXPECT_TRUE(healthy(*server));
}

TEST_P(HostileClientTest, OneRangeAtMost)
{
    auto server = startServer();
    auto client = server->client();
    const std::string quiz = quizJson(100, 600);
    const IssuedCode code = shareQuiz(*client, quiz);
    const std::string path = "/apps/quiz/uploadedQuiz/" + code.code + ".json";
    // Builds ranges of one byte with gaps between them: a count of 3 gives "bytes=0-0,2-2,4-4". As
    // no two of them touch, they cannot be merged into one.
    const auto rangeList = [](int count) {
        std::string ranges = "Range: bytes=";
        for (int i = 0; i < count; ++i)
            ranges += (i ? "," : "") + std::to_string(i * 2) + "-" + std::to_string(i * 2);
        return ranges + "\r\n";
    };
    struct Row {
        const char *name;
        std::string request;
        int status;
        std::string body; // the exact body expected
    };
    // The 2,700 ranges take nearly 26,000 bytes and fail as an oversized header, while the 1,000
    // take under 9,000 and are refused as ranges. Two ranges on a missing quiz give 416 and not
    // 404, so the list is judged before the quiz is looked up. Both ends of a range count, so 1-4
    // is four bytes. A unit other than bytes is ignored and the whole quiz is sent.
    const std::vector<Row> rows = {
        {"2,700 ranges", get(path, rangeList(2700)), 431, "Error"},
        {"1,000 ranges", get(path, rangeList(1000)), 416, ""},
        {"two ranges", get(path, "Range: bytes=0-1,4-5\r\n"), 416, ""},
        {"two ranges on a missing quiz",
         get("/apps/quiz/uploadedQuiz/987654.json", "Range: bytes=0-1,4-5\r\n"), 416, ""},
        {"one range", get(path, "Range: bytes=1-4\r\n"), 206, quiz.substr(1, 4)},
        {"a suffix", get(path, "Range: bytes=-3\r\n"), 206, quiz.substr(quiz.size() - 3)},
        {"from an offset to the end", get(path, "Range: bytes=10-\r\n"), 206, quiz.substr(10)},
        {"past the end", get(path, "Range: bytes=99999999-\r\n"), 416, ""},
        {"not bytes", get(path, "Range: lines=1-2\r\n"), 200, quiz},
    };
    for (const Row &row : rows) {
        const std::string reply = rawRequest(server->port(), row.request);
        EXPECT_EQ(statusOf(reply), row.status) << row.name;
        const auto end = reply.find("\r\n\r\n");
        // Without a blank line `end` would be npos, and the body size worked out below would be
        // meaningless.
        ASSERT_NE(end, std::string::npos) << row.name;
        // Compared by size first, so that a failure does not print a whole quiz.
        EXPECT_EQ(reply.size() - end - 4, row.body.size()) << row.name;
        EXPECT_TRUE(reply.substr(end + 4) == row.body) << row.name;
    }
    EXPECT_TRUE(healthy(*server));
}

TEST_P(HostileClientTest, HugeAndDeepUploadsAreRefusedAtTheirFirstFault)
{
    auto server = startServer();
    auto client = server->client();
    const std::string stored = quizJson(5);
    const IssuedCode code = shareQuiz(*client, stored);
    const std::string before = dumpDatabase(database());

    // All the keys differ, so a duplicate cannot be the reason for the refusal. The text comes to
    // about 939,000 bytes, just under 1 MiB.
    std::string members = "[{";
    for (int i = 0; i < 95000; ++i)
        members += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    members += "}]";
    std::string zeros = "[";
    while (zeros.size() < 900000)
        zeros += "0,";
    zeros += "0]";
    // The brackets balance, so only the depth is unusual. The expected reason names field Q, which
    // means the refusal comes at the first inner bracket, before the nesting is followed.
    std::string deep = "[{\"Q\":" + std::string(100000, '[') + std::string(100000, ']') + "}]";
    const std::vector<std::tuple<const char *, std::string, const char *>> rows = {
        {"an object of 95,000 members", members, "question 1 field 0 is not a quiz field"},
        {"a list of 450,000 numbers", zeros, "question 1 is not an object"},
        {"100,000 nested lists", deep, "question 1 field Q is not a text"},
    };
    for (const auto &[name, body, reason] : rows) {
        // A body over the size limit could be refused for its length alone, and the check on its
        // content would not be reached.
        ASSERT_LT(body.size(), kMiB) << name;
        auto reply = uploadQuiz(*client, code.code + ".json", body, code.token);
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->status, 400) << name;
        // All three rows end in 400, so only the logged reason shows which check refused the
        // upload.
        EXPECT_TRUE(logShows(*server, reason)) << name << "\n" << server->log();
    }
    EXPECT_EQ(dumpDatabase(database()), before);
    EXPECT_TRUE(healthy(*server));
}

TEST_P(HostileClientTest, OversizedHeadersAreRefusedWhileTheyArrive)
{
    auto server = startServer();
    // These 101 fields add up to only about 1,500 bytes, so it is their number that is refused and
    // not their size.
    std::string many;
    for (int i = 0; i < 101; ++i)
        many += "X-Field-" + std::to_string(i) + ": v\r\n";
    // A request line that is too long gives 414, and headers that are too large or too many give
    // 431. The last row never ends its line, so the server must refuse it while still waiting for
    // the end.
    const std::vector<std::tuple<const char *, std::string, int>> rows = {
        {"a request line of 9 KiB", get("/health?" + std::string(9 * 1024, 'q')), 414},
        {"a header of 17 KiB", get("/health", "X-Big: " + std::string(17 * 1024, 'b') + "\r\n"),
         431},
        {"101 header fields", get("/health", many), 431},
        {"a request line without an end", "GET /" + std::string(64 * 1024, 'a'), 414},
    };
    for (const auto &[name, request, status] : rows)
        EXPECT_EQ(statusOf(rawRequest(server->port(), request)), status) << name;

    // Two million header lines, sent as fast as the server takes them.
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    std::string block;
    // Each line is 8 bytes, so a block is 80,000 bytes and two million lines would be 16 MB.
    for (int i = 0; i < 10000; ++i)
        block += "X-A: b\r\n";
    std::size_t lines = 0;
    while (lines < 2000000 && connection.send(block, 2000ms))
        lines += 10000;
    // Blocks taken by the kernel's buffers count as sent, so the test asks only that the flood was
    // stopped before its end.
    EXPECT_LT(lines, 2000000u);
    EXPECT_TRUE(logShows(*server, "431 header block larger than"));
    EXPECT_TRUE(healthy(*server));
}

TEST_P(HostileClientTest, SlowClientsNeitherHoldTheServerNorStayForever)
{
    // The report limit is set to 0 because half of the slow clients post to a form, and they must
    // meet the timeout and not a rate limit.
    auto server =
        startServer({"--header-timeout", "2", "--body-timeout", "2", "--report-limit", "0"});
    ASSERT_TRUE(server->running());
    constexpr int kSlow = 200;
    std::vector<std::unique_ptr<RawConnection>> slow;
    const std::string headers = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    // The body announces 1,000 bytes and starts with 5. At one byte every 200 ms or more, only
    // about ten arrive before the deadline of 2 s, so it cannot complete.
    const std::string body = "POST /forms/feedback.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 1000\r\n\r\ntext=";
    for (int i = 0; i < kSlow; ++i) {
        // Twenty clients on each of ten addresses, under the cap per address.
        auto connection = std::make_unique<RawConnection>(server->port(),
                                                          "127.0.0." + std::to_string(2 + i % 10));
        ASSERT_TRUE(connection->connected()) << i;
        // Odd clients stop inside a header and even ones inside a body, so each of the two
        // timeouts is met by 100 connections.
        ASSERT_TRUE(connection->send(i % 2 ? headers : body)) << i;
        slow.push_back(std::move(connection));
    }
    std::atomic<bool> dripping{true};
    // The thread uses `slow` by reference, so the vector must not change until the join. Up to
    // there the test uses EXPECT only: an ASSERT would return while the thread is still joinable,
    // which terminates the program.
    std::thread drip([&] {
        while (dripping) {
            for (auto &connection : slow)
                connection->send("x", 100ms);
            std::this_thread::sleep_for(200ms);
        }
    });
    // While all of them drip, the server answers at once (the client gives up after 1 s).
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(healthy(*server)) << "health check " << i;
    // Their deadlines do not restart with every byte: all are answered and closed. Read all
    // of them by turns, so that each reply is taken as soon as it comes.
    std::vector<bool> closed(kSlow, false);
    // Eight seconds leaves room beyond the limit of 2 s. The dripping goes on throughout, so a
    // deadline renewed by each byte would keep the connections open and fail the test.
    const auto deadline = std::chrono::steady_clock::now() + 8s;
    while (std::count(closed.begin(), closed.end(), true) < kSlow &&
           std::chrono::steady_clock::now() < deadline)
        for (int i = 0; i < kSlow; ++i)
            if (!closed[i])
                closed[i] = slow[i]->closedWithin(1ms);
    EXPECT_EQ(std::count(closed.begin(), closed.end(), true), kSlow);
    int timedOut = 0;
    for (auto &connection : slow)
        timedOut += statusOf(connection->reply(1ms)) == 408;
    // Stopped only after every connection has been checked, so that none can close merely because
    // its client went quiet.
    dripping = false;
    drip.join();
    EXPECT_EQ(timedOut, kSlow);
    EXPECT_TRUE(server->log().find("408 headers not complete within 2 s") != std::string::npos);
    EXPECT_TRUE(server->log().find("408 body not complete within 2 s") != std::string::npos);
    EXPECT_TRUE(healthy(*server));
}

TEST_P(HostileClientTest, IdleKeptAliveConnectionsAreClosed)
{
    auto server = startServer({"--idle-timeout", "1"});
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send(get("/health")));
    EXPECT_EQ(statusOf(connection.reply()), 200);
    // The client sends nothing more and does not hang up, so the close has to come from the
    // server.
    EXPECT_TRUE(connection.closedWithin(4s));
}

TEST_P(HostileClientTest, AKeptAliveConnectionsNextHeadersHaveTheirOwnDeadline)
{
    // The idle deadline is far; the headers of the next request, once begun, are not.
    auto server = startServer({"--idle-timeout", "20", "--header-timeout", "1"});
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send(get("/health")));
    EXPECT_EQ(statusOf(connection.reply()), 200);
    ASSERT_TRUE(connection.send("GET /health HTTP/1.1\r\nX-Slow: "));
    // The wait of 4 s is far below the idle limit of 20 s, so a 408 in that time can only come
    // from the header deadline of 1 s.
    const std::string reply = connection.reply(4s);
    EXPECT_EQ(statusOf(reply), 408) << reply;
    EXPECT_TRUE(connection.closedWithin(2s));
}

TEST_P(HostileClientTest, OpenConnectionsAreCappedPerClientAndInTotal)
{
    auto server = startServer({"--max-connections-per-client", "4", "--max-connections", "8",
                               "--trusted-proxy", "127.0.0.30"});
    // Keeps the connections open for the whole test, so that each goes on using up its place under
    // the caps.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.20"));
        // A request answered shows that the server took this connection as a session.
        ASSERT_TRUE(held.back()->send(get("/health")));
        EXPECT_EQ(statusOf(held.back()->reply()), 200) << i;
    }
    // The fifth connection from this address, with a cap of four. The total is not reached yet, so
    // the refusal is for the address alone.
    const std::string refused = rawRequest(server->port(), get("/health"), "127.0.0.20");
    EXPECT_EQ(statusOf(refused), 503);
    EXPECT_TRUE(logShows(*server, "refused connection from 127.0.0.20: 503 too many open "
                                  "connections from this address"));
    // Another client is still served, and a trusted proxy carries many clients at once.
    EXPECT_EQ(statusOf(rawRequest(server->port(), get("/health"), "127.0.0.21")), 200);
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.30"));
        ASSERT_TRUE(held.back()->send(get("/health")));
        EXPECT_EQ(statusOf(held.back()->reply()), 200) << "proxy connection " << i;
    }
    // Eight are open: the total cap refuses even the proxy now.
    EXPECT_EQ(statusOf(rawRequest(server->port(), get("/health"), "127.0.0.30")), 503);
    // Gives the places back. With all eight still held, the health check would be refused as well.
    held.clear();
    EXPECT_TRUE(healthy(*server));
}

TEST_P(HostileClientTest, MethodsOutsideThePathTableGet405)
{
    auto server = startServer();
    // The last column is the exact value of the Allow header. HEAD is refused even where GET is
    // allowed, and DELETE on a code not yet issued gives 405 rather than 404, so the method is
    // judged before the quiz is looked up.
    const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
        {"HEAD", "/apps/quiz/count.php", "GET"},
        {"POST", "/apps/quiz/count.php", "GET"},
        {"GET", "/apps/quiz/uploadQuiz.php", "POST"},
        {"PUT", "/apps/quiz/uploadQuiz.php", "POST"},
        {"DELETE", "/apps/quiz/uploadedQuiz/2.json", "GET"},
        {"HEAD", "/health", "GET"},
        {"OPTIONS", "/apps/quiz/Vastelo/question.json", "GET"},
        {"PUT", "/forms/report.html", "GET, POST"},
    };
    for (const auto &[method, path, allow] : rows) {
        const std::string reply = rawRequest(
            server->port(),
            method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(statusOf(reply), 405) << method << " " << path;
        EXPECT_NE(reply.find("\r\nAllow: " + allow + "\r\n"), std::string::npos)
            << method << " " << path;
        // A refused request must not carry an owner token, as a reply that issues a code does.
        EXPECT_EQ(reply.find("X-Owner-Token"), std::string::npos) << method << " " << path;
    }
    // Neither HEAD nor POST on count.php issued a code: the first one issued is still 2.
    auto client = server->client();
    EXPECT_EQ(requestCode(*client).code, "2");
}

TEST_P(HostileClientTest, AFloodOfRefusalsWritesABoundedLog)
{
    auto server = startServer();
    RawConnection connection(server->port());
    std::string requests;
    for (int i = 0; i < 1000; ++i)
        requests += get("/no/such/path/" + std::to_string(i));
    // All thousand requests go out in one send on one connection, before any reply is read.
    ASSERT_TRUE(connection.send(requests));
    EXPECT_TRUE(logShows(*server, "/no/such/path/0 from 127.0.0.1: 404"));
    // Every one of the thousand is answered...
    std::string replies;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // One read may bring only some of the replies, so they are collected until all are there or
    // ten seconds have passed.
    while (countOf(replies, "HTTP/1.1 404") < 1000 && std::chrono::steady_clock::now() < deadline)
        replies += connection.reply(200ms);
    EXPECT_EQ(countOf(replies, "HTTP/1.1 404"), 1000u);
    // ...but only the first few are logged in one spell.
    const std::size_t logged = countOf(server->log(), "refused GET /no/such/path/");
    // The bounds are wide on purpose: at least one refusal must be logged, but the exact cut-off
    // may change without breaking the test.
    EXPECT_GE(logged, 1u);
    EXPECT_LE(logged, 50u);
}

TEST_P(HostileClientTest, RateLimitsCountTheClientBehindATrustedProxyOnly)
{
    auto server = startServer({"--count-limit", "2", "--trusted-proxy", "127.0.0.1"});
    // Sets the peer's real address and the forwarded one separately, so that a test can make them
    // disagree.
    const auto ask = [&](const std::string &from, const std::string &forwarded) {
        return statusOf(rawRequest(
            server->port(), get("/apps/quiz/count.php", "X-Forwarded-For: " + forwarded + "\r\n"),
            from));
    };
    // Behind the proxy: each client has its own bucket.
    EXPECT_EQ(ask("127.0.0.1", "203.0.113.5"), 200);
    EXPECT_EQ(ask("127.0.0.1", "198.51.100.1, 203.0.113.5"), 200);
    EXPECT_EQ(ask("127.0.0.1", "203.0.113.5"), 429);
    EXPECT_EQ(ask("127.0.0.1", "203.0.113.6"), 200);
    EXPECT_TRUE(logShows(*server, "refused GET /apps/quiz/count.php from 203.0.113.5: 429"));
    // A peer that is no proxy cannot pick a new address with every request.
    EXPECT_EQ(ask("127.0.0.2", "192.0.2.1"), 200);
    EXPECT_EQ(ask("127.0.0.2", "192.0.2.2"), 200);
    EXPECT_EQ(ask("127.0.0.2", "192.0.2.3"), 429);
    EXPECT_TRUE(logShows(*server, "refused GET /apps/quiz/count.php from 127.0.0.2: 429"));
}

// These tests run on SQLite alone, unlike the suites that are run on both engines.
VASTELO_ON_ENGINES(HostileClientTest, ::vastelo::server::testing::Engine::Sqlite);

} // namespace
} // namespace vastelo::server::testing
