// Every kind of bad upload is refused with "Error", and nothing in the database changes.

#include "db_dump.h"
#include "engine_test.h"

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vastelo::server::testing {
namespace {

// The codes a row may aim at: `owned` already holds a quiz; `other` was issued to someone
// else and holds none.
struct Codes {
    IssuedCode owned;
    IssuedCode other;
};

struct BadUpload {
    const char *name;
    int status;
    const char *logged; // a part of the reason that the log must give
    std::function<httplib::Result(httplib::Client &, const Codes &)> send;
};

// An upload of `content` under the owned code, its token and the field "myfile".
auto ownedUpload(std::string content)
{
    return [content](httplib::Client &client, const Codes &codes) {
        return uploadQuiz(client, codes.owned.code + ".json", content, codes.owned.token);
    };
}

// An upload of a good quiz with another file name, field or token.
auto goodQuizAs(std::function<std::string(const Codes &)> fileName, std::string field = "myfile",
                std::function<std::string(const Codes &)> token = nullptr)
{
    return [=](httplib::Client &client, const Codes &codes) {
        return uploadQuiz(client, fileName(codes), quizJson(10, 30, "", "bad"),
                          token ? token(codes) : codes.owned.token, field);
    };
}

std::string ownedFile(const Codes &codes)
{
    return codes.owned.code + ".json";
}

std::string withQuestionField(const std::string &name, const std::string &value)
{
    std::string quiz = quizJson(10);
    return quiz.insert(quiz.find('{') + 1, "\"" + name + "\":\"" + value + "\",");
}

const std::vector<BadUpload> &badUploads()
{
    static const std::vector<BadUpload> rows = {
        {"oversize body", 413, "larger than",
         ownedUpload(quizJson(100, 600) + std::string(800000, ' '))},
        {"not JSON", 400, "not JSON", ownedUpload("this is not JSON")},
        {"truncated JSON", 400, "not JSON", ownedUpload(quizJson(10).substr(0, 200))},
        {"invalid UTF-8 byte", 400, "UTF-8", ownedUpload(withQuestionField("Q", "bad \xff byte"))},
        {"overlong UTF-8", 400, "UTF-8", ownedUpload(withQuestionField("Q", "\xc0\xaf"))},
        {"UTF-8 surrogate", 400, "UTF-8", ownedUpload(withQuestionField("Q", "\xed\xa0\x80"))},
        {"lone surrogate escape", 400, "surrogate",
         ownedUpload(withQuestionField("Q", "\\ud800"))},
        {"byte order mark", 400, "not JSON", ownedUpload("\xef\xbb\xbf" + quizJson(10))},
        {"duplicate member", 400, "duplicate", ownedUpload(withQuestionField("Q", "twice"))},
        {"not a list", 400, "not a list", ownedUpload(R"({"N":"1","Q":"q"})")},
        {"empty list", 400, "no questions", ownedUpload("[]")},
        {"101 questions", 400, "101 questions", ownedUpload(quizJson(101))},
        {"601-byte field", 400, "601 bytes", ownedUpload(quizJson(10, 601))},
        {"36-byte title", 400, "36 bytes", ownedUpload(quizJson(10, 30, std::string(36, 't')))},
        {"title after the first question", 400, "outside the first",
         ownedUpload("[{\"Q\":\"q\"},{\"Q\":\"q\",\"fileName\":\"t\"}]")},
        {"answer not a letter", 400, "answer letter", ownedUpload("[{\"Q\":\"q\",\"R\":\"E\"}]")},
        {"field of another kind", 400, "not a quiz field",
         ownedUpload(withQuestionField("Link", "x"))},
        {"number for a text", 400, "not a text", ownedUpload("[{\"N\":17}]")},
        {"part named otherwise", 400, "named myfile", goodQuizAs(ownedFile, "file")},
        {"file name with ../", 400, "file name",
         goodQuizAs([](const Codes &c) { return "../" + c.owned.code + ".json"; })},
        {"file name with a folder", 400, "file name",
         goodQuizAs([](const Codes &c) { return "uploadedQuiz/" + c.owned.code + ".json"; })},
        {"code with letters", 400, "file name",
         goodQuizAs([](const Codes &c) { return c.owned.code + "ab.json"; })},
        {"code with a leading zero", 400, "file name",
         goodQuizAs([](const Codes &c) { return "0" + c.owned.code + ".json"; })},
        {"other suffix", 400, "file name",
         goodQuizAs([](const Codes &c) { return c.owned.code + ".json.php"; })},
        {"code never issued", 403, "never issued",
         goodQuizAs([](const Codes &) { return std::string("987654321.json"); })},
        {"wrong token", 403, "wrong owner token",
         goodQuizAs(ownedFile, "myfile", [](const Codes &c) { return c.other.token; })},
        {"no token", 403, "no owner token",
         goodQuizAs(ownedFile, "myfile", [](const Codes &) { return std::string(); })},
        {"not multipart", 400, "not multipart",
         [](httplib::Client &client, const Codes &codes) {
             return client.Post("/apps/quiz/uploadQuiz.php",
                                {{"X-Owner-Token", codes.owned.token}}, quizJson(10),
                                "application/json");
         }},
        {"two parts", 400, "named myfile",
         [](httplib::Client &client, const Codes &codes) {
             httplib::MultipartFormDataItems items = {
                 {"myfile", quizJson(10), codes.owned.code + ".json", "application/json"},
                 {"myfile", quizJson(11), codes.owned.code + ".json", "application/json"}};
             return client.Post("/apps/quiz/uploadQuiz.php",
                                {{"X-Owner-Token", codes.owned.token}}, items);
         }},
    };
    return rows;
}

class BadInputTest : public EngineTest {};

TEST_P(BadInputTest, EveryBadUploadIsRefusedAndNothingChanges)
{
    auto server = startServer({"--upload-limit", "0"});
    ASSERT_TRUE(server->running());
    auto client = server->client();
    const std::string stored = quizJson(10, 30, "原本的試題");
    Codes codes{shareQuiz(*client, stored), requestCode(*client)};
    const std::string before = dumpDatabase(database());
    ASSERT_NE(before.find("原本的試題"), std::string::npos);

    for (const BadUpload &row : badUploads()) {
        auto reply = row.send(*client, codes);
        ASSERT_TRUE(reply) << row.name << ": " << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, row.status) << row.name;
        EXPECT_EQ(reply->body, "Error") << row.name;
        EXPECT_EQ(dumpDatabase(database()), before) << row.name;
    }

    auto download = downloadQuiz(*client, codes.owned.code);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, stored);
    download = downloadQuiz(*client, codes.other.code);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, "Not Found");

    // Each refusal is logged with its reason, and no token ever reaches the log.
    const std::string log = server->log();
    for (const BadUpload &row : badUploads())
        EXPECT_NE(log.find(row.logged), std::string::npos) << row.name << " in\n" << log;
    EXPECT_EQ(log.find(codes.owned.token), std::string::npos);
    EXPECT_EQ(log.find(codes.other.token), std::string::npos);
}

TEST_P(BadInputTest, QuizzesAtTheLimitsAreStored)
{
    auto server = startServer({"--upload-limit", "0"});
    auto client = server->client();
    std::string escaped = quizJson(100, 600, std::string(35, 't'));
    // The same quiz with every Chinese character written as a \u escape still fits.
    for (std::size_t at; (at = escaped.find("題")) != std::string::npos;)
        escaped.replace(at, std::string("題").size(), "\\u984c");
    const std::vector<std::pair<const char *, std::string>> rows = {
        {"100 questions of 600-byte fields, 35-byte title",
         quizJson(100, 600, std::string(35, 't'))},
        {"the same with escaped characters", escaped},
        {"one question without an answer yet", R"([{"N":"1_1","Q":"","A":"","R":""}])"},
        {"indented", "[\n  {\n    \"Q\" : \"q\",\n    \"R\" : \"B\"\n  }\n]\n"},
    };
    for (const auto &[name, quiz] : rows) {
        const IssuedCode issued = requestCode(*client);
        auto upload = uploadQuiz(*client, issued.code + ".json", quiz, issued.token);
        ASSERT_TRUE(upload) << name;
        EXPECT_EQ(upload->status, 200) << name << ": " << server->log();
        auto download = downloadQuiz(*client, issued.code);
        ASSERT_TRUE(download) << name;
        EXPECT_EQ(download->body, quiz) << name;
    }
}

// Sends the first `sent` bytes of an upload request that announces `request`'s full length,
// then hangs up, as a client that loses its connection halfway.
void sendHalfAndHangUp(int port, const std::string &request, std::size_t sent)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(send(fd, request.data(), sent, MSG_NOSIGNAL), static_cast<ssize_t>(sent));
    close(fd);
}

TEST_P(BadInputTest, AnUploadCutOffHalfwayStoresNothing)
{
    auto server = startServer();
    ASSERT_TRUE(server->running());
    auto client = server->client();
    const std::string stored = quizJson(10, 30, "完整的");
    const IssuedCode issued = shareQuiz(*client, stored);
    const std::string before = dumpDatabase(database());

    const std::string boundary = "----vastelo-cut";
    const std::string body = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"myfile\"; filename=\"" +
                             issued.code + ".json\"\r\nContent-Type: application/json\r\n\r\n" +
                             quizJson(50, 200, "", "cut") + "\r\n--" + boundary + "--\r\n";
    const std::string request = "POST /apps/quiz/uploadQuiz.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: multipart/form-data; boundary=" +
                                boundary + "\r\nX-Owner-Token: " + issued.token +
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                body;
    for (const std::size_t cut : {request.size() / 2, request.size() - 3})
        sendHalfAndHangUp(server->port(), request, cut);

    // Wait (boundedly) until the server has refused both, then look at what it kept.
    const auto refusals = [&] {
        const std::string log = server->log();
        std::size_t count = 0;
        for (std::size_t at = 0; (at = log.find("refused POST", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (refusals() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(refusals(), 2u) << server->log();
    EXPECT_EQ(dumpDatabase(database()), before);
    auto download = downloadQuiz(*client, issued.code);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, stored);
}

VASTELO_ON_BOTH_ENGINES(BadInputTest);

} // namespace
} // namespace vastelo::server::testing
