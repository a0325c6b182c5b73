// The app's paths walked by hand with curl, a client that is not ours, against a server on
// its default SQLite database.

#include "quiz_fixtures.h"
#include "server_process.h"
#include "subprocess.h"
#include "temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace vastelo::server::testing {
namespace {

struct CurlReply {
    std::string body;
    int status = 0;
    std::string contentType;
};

// Runs curl with `args`; the reply's body, status and content type come from -w.
CurlReply curl(std::vector<std::string> args)
{
    const std::string marker = "\n--curl-status--";
    std::vector<std::string> argv = {"curl", "-sS", "--max-time",
                                     "20",   "-w",  marker + "%{http_code} %{content_type}"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Completed done = runProgram(argv);
    EXPECT_EQ(done.exitCode, 0) << done.output;
    CurlReply reply;
    const auto at = done.output.rfind(marker);
    if (at == std::string::npos)
        return reply;
    reply.body = done.output.substr(0, at);
    std::istringstream tail(done.output.substr(at + marker.size()));
    tail >> reply.status >> reply.contentType;
    return reply;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CurlTest, CodeUploadDownloadNotFoundAndWrongToken)
{
    TempDir dir;
    ServerProcess server({"--data", dir.file("data")});
    ASSERT_TRUE(server.running());
    const std::string base = server.baseUrl() + "apps/quiz/";

    // A code, with its owner token in a header of the reply.
    const std::string headers = dir.file("headers.txt");
    const CurlReply count = curl({"-D", headers, base + "count.php"});
    EXPECT_EQ(count.status, 200);
    ASSERT_TRUE(std::regex_match(count.body, std::regex("[1-9][0-9]*"))) << count.body;
    std::smatch token;
    const std::string headerText = readFile(headers);
    ASSERT_TRUE(std::regex_search(
        headerText, token, std::regex("x-owner-token: ([0-9a-f]{64})\r", std::regex::icase)))
        << headerText;

    // The upload, as the app sends it.
    const std::string quizFile = dir.file("myQuiz_1700000000.json");
    const std::string quiz = quizJson(10, 45, "用 curl 上傳");
    std::ofstream(quizFile, std::ios::binary) << quiz;
    const std::string part =
        "myfile=@" + quizFile + ";filename=" + count.body + ".json;type=application/json";
    const CurlReply upload =
        curl({"-F", part, "-H", "X-Owner-Token: " + token[1].str(), "-H",
              "Customer-Header: Custom Header Value", base + "uploadQuiz.php"});
    EXPECT_EQ(upload.status, 200);
    EXPECT_NE(upload.body, "Error");

    // The download of the same bytes.
    const std::string downloaded = dir.file("downloadedQuiz.json");
    const CurlReply download = curl({"-H", "Cache-Control: no-cache", "-o", downloaded,
                                     base + "uploadedQuiz/" + count.body + ".json"});
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.contentType, "application/json");
    EXPECT_EQ(readFile(downloaded), quiz);

    // "Not Found" for a code without a quiz.
    const CurlReply missing = curl({base + "uploadedQuiz/999999999.json"});
    EXPECT_EQ(missing.body, "Not Found");
    EXPECT_EQ(missing.status, 404);

    // "Error" for a wrong token, and the quiz stays as it was.
    std::ofstream(quizFile, std::ios::binary) << quizJson(10, 45, "", "overwritten");
    const CurlReply wrong = curl(
        {"-F", part, "-H", "X-Owner-Token: " + std::string(64, '0'), base + "uploadQuiz.php"});
    EXPECT_EQ(wrong.body, "Error");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(curl({base + "uploadedQuiz/" + count.body + ".json"}).body, quiz);

    // The corrections path answers with an (empty) override map.
    const CurlReply corrections = curl({base + "Vastelo/question.json"});
    EXPECT_EQ(corrections.body, "{}");
    EXPECT_EQ(corrections.contentType, "application/json");

    // The default database is a file in the data folder.
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/vastelo.sqlite")));
}

} // namespace
} // namespace vastelo::server::testing
