// The app's paths against the real server process, on both engines.

#include "db_dump.h"
#include "engine_test.h"
#include "raw_connection.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace vastelo::server::testing {
namespace {

// Drives a real server process over HTTP and checks status, body and headers as a client sees
// them. The usual path is to request a code, which comes with an owner token, to upload a quiz
// under that code with that token, and to download it by the code alone. Each test starts its own
// server on the test's database, and the macro at the end runs all of them once per engine. Some
// tests also read the database dump or the server's log, for what replies do not show.
class ProtocolTest : public EngineTest {};

TEST_P(ProtocolTest, CodeUploadAndDownloadGiveBackTheSameBytes)
{
    auto server = startServer();
    ASSERT_TRUE(server->running());
    auto client = server->client();

    const IssuedCode issued = requestCode(*client);
    // A code is a plain decimal number without leading zeros, and it is greater than 1.
    EXPECT_TRUE(std::regex_match(issued.code, std::regex("[1-9][0-9]*"))) << issued.code;
    EXPECT_GT(std::stoll(issued.code), 1);
    EXPECT_TRUE(std::regex_match(issued.token, std::regex("[0-9a-f]{64}"))) << issued.token;

    const std::string quiz = quizJson(12, 40, "我的試題");
    auto upload = uploadQuiz(*client, issued.code + ".json", quiz, issued.token);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    // Refused requests carry the body Error, so an accepted upload must not.
    EXPECT_NE(upload->body, "Error");

    auto download = downloadQuiz(*client, issued.code);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->body, quiz);
    EXPECT_EQ(download->get_header_value("Content-Type"), "application/json");
    // This header tells browsers to keep to the declared type instead of guessing one from
    // uploaded content.
    EXPECT_EQ(download->get_header_value("X-Content-Type-Options"), "nosniff");

    // Uploading again under the same code replaces the quiz.
    const std::string second = quizJson(15, 20, "", "second");
    upload = uploadQuiz(*client, issued.code + ".json", second, issued.token);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    download = downloadQuiz(*client, issued.code);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, second);

    // The database holds only the token's hash, never the token.
    EXPECT_EQ(dumpDatabase(database()).find(issued.token), std::string::npos);
}

TEST_P(ProtocolTest, ADownloadIsTheSameBytesFromTheDatabaseAndFromMemory)
{
    // One I/O thread, so that every request below meets the same memory.
    auto server = startServer({"--io-threads", "1"});
    auto client = server->client();
    const IssuedCode issued = requestCode(*client);
    const std::string quiz = quizJson(8, 30, "同一份");
    ASSERT_EQ(uploadQuiz(*client, issued.code + ".json", quiz, issued.token)->status, 200);

    // The blank line that ends the headers is left out, so that each use below can add headers of
    // its own first.
    const std::string request =
        "GET /apps/quiz/uploadedQuiz/" + issued.code + ".json HTTP/1.1\r\nHost: x\r\n";
    // A raw connection shows the exact bytes of a reply, headers included, and carries all the
    // requests of this test one after another.
    RawConnection connection(server->port());
    // The first is read from the database, the next ones are kept and written as they stand.
    ASSERT_TRUE(connection.send(request + "\r\n"));
    const std::string first = connection.reply();
    EXPECT_EQ(statusOf(first), 200) << first;
    EXPECT_TRUE(first.ends_with("\r\n\r\n" + quiz)) << first;
    EXPECT_NE(first.find("Content-Length: " + std::to_string(quiz.size()) + "\r\n"),
              std::string::npos)
        << first;
    // HTTP/1.1 connections stay open by default, so the reply needs no Connection header.
    EXPECT_EQ(first.find("Connection:"), std::string::npos) << first;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(connection.send(request + "\r\n"));
        // The whole reply must match, not just the quiz, so a client cannot tell where it was read
        // from.
        EXPECT_EQ(connection.reply(), first) << i;
    }
    // Requests sent together, before any reply, are answered in turn.
    ASSERT_TRUE(connection.send(request + "\r\n" + request + "\r\n" + request + "\r\n"));
    std::string replies;
    // The size check ends the loop once the bytes of three replies are there, even if fewer calls
    // brought them.
    for (int i = 0; i < 3 && replies.size() < 3 * first.size(); ++i)
        replies += connection.reply();
    // Comparing inside EXPECT_TRUE keeps three whole replies out of a failure message, which gives
    // their total size instead.
    EXPECT_TRUE(replies == first + first + first) << replies.size() << " bytes";
    // A range, or a client that closes, still gets its own reply built.
    ASSERT_TRUE(connection.send(request + "Range: bytes=0-3\r\n\r\n"));
    const std::string part = connection.reply();
    EXPECT_EQ(statusOf(part), 206) << part;
    // Both ends of a range are included, so bytes=0-3 is the first four bytes.
    EXPECT_TRUE(part.ends_with("\r\n\r\n" + quiz.substr(0, 4))) << part;
    // This request has to be the last on the connection, because the server closes it after the
    // reply.
    ASSERT_TRUE(connection.send(request + "Connection: close\r\n\r\n"));
    const std::string last = connection.reply();
    EXPECT_TRUE(last.ends_with("\r\n\r\n" + quiz)) << last;
    EXPECT_NE(last.find("Connection: close\r\n"), std::string::npos) << last;
    EXPECT_TRUE(connection.closedWithin(std::chrono::seconds(2)));
}

TEST_P(ProtocolTest, CodesAreDistinctAndComeWithDistinctTokens)
{
    auto server = startServer();
    auto client = server->client();
    std::set<std::string> codes, tokens;
    // Starting from 1 holds the first code to the same rule as the others: each must be greater
    // than the one before.
    long long previous = 1;
    for (int i = 0; i < 5; ++i) {
        const IssuedCode issued = requestCode(*client);
        EXPECT_GT(std::stoll(issued.code), previous);
        previous = std::stoll(issued.code);
        codes.insert(issued.code);
        tokens.insert(issued.token);
    }
    EXPECT_EQ(codes.size(), 5u);
    EXPECT_EQ(tokens.size(), 5u);
}

TEST_P(ProtocolTest, MissingQuizzesReadNotFound)
{
    auto server = startServer();
    auto client = server->client();
    const IssuedCode issuedWithoutUpload = requestCode(*client);
    // In order: a number that was not issued here, a code issued but without a quiz, text that is
    // no number, zero, and a number with leading zeros. All get the same reply, so a client cannot
    // tell an issued code from an unknown one.
    for (const std::string &code : {std::string("987654321"), issuedWithoutUpload.code,
                                    std::string("12ab"), std::string("0"), std::string("007")}) {
        auto reply = downloadQuiz(*client, code);
        ASSERT_TRUE(reply) << code;
        EXPECT_EQ(reply->status, 404) << code;
        EXPECT_EQ(reply->body, "Not Found") << code;
    }
}

TEST_P(ProtocolTest, CorrectionsAreAnEmptyMapUntilSetAndHealthAnswers)
{
    auto server = startServer();
    auto client = server->client();
    auto corrections = client->Get("/apps/quiz/Vastelo/question.json");
    ASSERT_TRUE(corrections);
    EXPECT_EQ(corrections->status, 200);
    // With no corrections set the reply is still valid JSON and a success, so a client needs no
    // special case for it.
    EXPECT_EQ(corrections->body, "{}");
    EXPECT_EQ(corrections->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(corrections->get_header_value("X-Content-Type-Options"), "nosniff");

    auto health = client->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "OK");
}

TEST_P(ProtocolTest, PathsLiveUnderTheBasePath)
{
    auto server = startServer({"--base-path", "/content/v1/"});
    auto client = server->client();
    const IssuedCode issued = requestCode(*client, "/content/v1/");
    const std::string quiz = quizJson(10);
    // The field name is spelled out only because the base path comes after it in the argument
    // list.
    auto upload =
        uploadQuiz(*client, issued.code + ".json", quiz, issued.token, "myfile", "/content/v1/");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    auto download = downloadQuiz(*client, issued.code, "/content/v1/");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, quiz);

    // Neither the default root nor a mere beginning of the base path leads to the app's paths.
    for (const char *outside : {"/apps/quiz/count.php", "/content/apps/quiz/count.php"}) {
        auto reply = client->Get(outside);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 404) << outside;
    }
}

TEST_P(ProtocolTest, QuizzesCodesAndTokensSurviveARestart)
{
    auto server = startServer();
    auto client = server->client();
    const std::string quiz = quizJson(20, 100, "重新啟動");
    const IssuedCode issued = shareQuiz(*client, quiz);

    // The first process must have ended before the next one starts, so that what is read below
    // comes from the database and not from its memory. An exit code of 0 shows an orderly stop.
    EXPECT_EQ(server->terminate(), 0) << server->log();
    EXPECT_NE(server->log().find("stopping on SIGTERM"), std::string::npos) << server->log();
    EXPECT_NE(server->log().find("stopped"), std::string::npos) << server->log();

    server = startServer();
    // The old client belongs to the process that has stopped, so a new one is needed.
    client = server->client();
    auto download = downloadQuiz(*client, issued.code);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, quiz);
    // The owner's token still works, and the counter goes on from where it was.
    auto upload = uploadQuiz(*client, issued.code + ".json", quizJson(11), issued.token);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    // A counter that began again could hand out a code that already has an owner.
    EXPECT_GT(std::stoll(requestCode(*client).code), std::stoll(issued.code));
}

TEST_P(ProtocolTest, RateLimitsRefuseClearlyAndKeepServing)
{
    // Low limits let a few requests reach them, and the differing values show that codes and
    // uploads are counted apart.
    auto server = startServer({"--count-limit", "3", "--upload-limit", "2"});
    auto client = server->client();
    std::vector<IssuedCode> codes;
    for (int i = 0; i < 3; ++i)
        codes.push_back(requestCode(*client));
    auto refused = client->Get("/apps/quiz/count.php");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->body, "Error");
    // A refused request hands out no token, and Retry-After tells the client how long to wait.
    EXPECT_TRUE(refused->get_header_value("X-Owner-Token").empty());
    EXPECT_FALSE(refused->get_header_value("Retry-After").empty());

    for (int i = 0; i < 2; ++i) {
        auto upload = uploadQuiz(*client, codes[i].code + ".json", quizJson(10), codes[i].token);
        ASSERT_TRUE(upload);
        EXPECT_EQ(upload->status, 200) << i;
    }
    // This code and its token are valid and unused, so only the limit of 2 uploads can refuse the
    // third one.
    auto upload = uploadQuiz(*client, codes[2].code + ".json", quizJson(10), codes[2].token);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 429);
    EXPECT_EQ(upload->body, "Error");
    auto notStored = downloadQuiz(*client, codes[2].code);
    ASSERT_TRUE(notStored);
    // The refused quiz left no trace: the code reads as one that was issued but not yet uploaded
    // to.
    EXPECT_EQ(notStored->body, "Not Found");

    // Downloads are not limited, and the server is still well.
    auto download = downloadQuiz(*client, codes[0].code);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    const std::string log = server->log();
    // Both refusals have the same status and body, so the log is where the two limits can be told
    // apart.
    EXPECT_NE(log.find("too many new codes from this client"), std::string::npos) << log;
    EXPECT_NE(log.find("too many uploads from this client"), std::string::npos) << log;
}

VASTELO_ON_BOTH_ENGINES(ProtocolTest);

} // namespace
} // namespace vastelo::server::testing
