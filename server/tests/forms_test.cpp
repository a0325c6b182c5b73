// The question-report and feedback forms: our pages with the question filled in, what a
// submission stores, what is refused, and `vastelo-server reports` listing them.

#include "db_dump.h"
#include "engine_test.h"
#include "subprocess.h"

#include <gtest/gtest.h>

namespace vastelo::server::testing {
namespace {

// Each test starts a server on one engine's database, talks to the form pages over HTTP, and then
// looks at the result from outside the server. That second look runs the `reports` subcommand as
// its own process on the same database, or compares two database dumps. Every post in these tests
// is sent with this content type.
constexpr const char *kFormType = "application/x-www-form-urlencoded";

class FormsTest : public EngineTest {
protected:
    // Runs in a separate process, so whatever it lists has been written to the database and is not
    // just held in the server's memory. Extra arguments go after `--db`.
    Completed reports(std::vector<std::string> args = {})
    {
        std::vector<std::string> argv = {serverBinary(), "reports", "--db", database()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv);
    }
};

TEST_P(FormsTest, TheReportFormOpensWithTheQuestionFilledIn)
{
    auto server = startServer();
    auto client = server->client();
    // Exactly the address the app opens: the setting, then N and the bank version unencoded.
    auto page = client->Get("/forms/report.html?entry.question=07700_1_1(1.5)");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // Only this part of the policy is searched for, so other directives may stand beside it.
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
    EXPECT_NE(page->body.find("name=\"question\" maxlength=\"200\" value=\"07700_1_1(1.5)\""),
              std::string::npos)
        << page->body;
    EXPECT_NE(page->body.find("問題回報"), std::string::npos);
    EXPECT_NE(page->body.find("name=\"viewport\""), std::string::npos);

    // Each row pairs raw query text with the fragment the page must hold. The second decodes to a
    // quote, a closing bracket and a script tag, which would end the value attribute if they were
    // not turned into entities. Unreadable input still opens the form, with an empty field, and
    // 300 letters are cut to the 200 of maxlength.
    const std::vector<std::pair<std::string, std::string>> filled = {
        {"%E9%A1%8C_1(1.5)", "value=\"題_1(1.5)\""},
        {"%22%3E%3Cscript%3Ealert(1)%3C/script%3E", "value=\"&quot;&gt;&lt;script&gt;alert(1)"},
        {"%ff%fe", "value=\"\""}, // not UTF-8: left empty
        {"%zz", "value=\"\""},    // broken escape
        {std::string(300, 'q'), "value=\"" + std::string(200, 'q') + "\""},
    };
    for (const auto &[query, expected] : filled) {
        auto reply = client->Get("/forms/report.html?entry.question=" + query);
        ASSERT_TRUE(reply) << query;
        EXPECT_NE(reply->body.find(expected), std::string::npos) << query << "\n" << reply->body;
        // Checked for every row, so the page itself may not hold a plain script tag either.
        EXPECT_EQ(reply->body.find("<script>"), std::string::npos) << query;
    }
    auto feedback = client->Get("/forms/feedback.html");
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->status, 200);
    EXPECT_NE(feedback->body.find("意見回饋"), std::string::npos);
    EXPECT_EQ(feedback->body.find("name=\"question\""), std::string::npos);
}

TEST_P(FormsTest, SubmissionsAreStoredAndListedForTheMakers)
{
    auto server = startServer();
    auto client = server->client();
    auto reply = client->Post("/forms/report.html",
                              "question=07700_1_1(1.5)&text=%E7%AD%94%E6%A1%88%E6%87%89%E7%82%BA"
                              "B&contact=me%40example.org",
                              kFormType);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("已收到您的回報"), std::string::npos);
    // In this encoding a `+` stands for a space, which is why the listing below shows 好用 謝謝.
    reply = client->Post("/forms/feedback.html", "text=%E5%A5%BD%E7%94%A8+%E8%AC%9D%E8%AC%9D",
                         kFormType);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("已收到您的意見"), std::string::npos);

    const Completed listed = reports();
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    // The search begins at the space before the kind, so what precedes it on the line is left
    // open. The question and the contact share that line, and the text follows on its own.
    EXPECT_NE(listed.output.find(" report 07700_1_1(1.5) <me@example.org>\n答案應為B\n"),
              std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find(" feedback\n好用 謝謝\n"), std::string::npos) << listed.output;
    EXPECT_LT(listed.output.find("report 07700"), listed.output.find("feedback")); // oldest first
    EXPECT_NE(listed.output.find("2 reports"), std::string::npos);

    // An empty listing is a success with exit code 0, while a date that cannot be read gives 2
    // below.
    const Completed future = reports({"--since", "2999-01-01"});
    EXPECT_EQ(future.exitCode, 0);
    EXPECT_EQ(future.output.find("07700_1_1"), std::string::npos) << future.output;
    EXPECT_NE(future.output.find("0 reports"), std::string::npos);
    const Completed today = reports({"--since", "2000-01-01"});
    EXPECT_NE(today.output.find("07700_1_1"), std::string::npos) << today.output;
    EXPECT_EQ(reports({"--since", "yesterday"}).exitCode, 2);
}

TEST_P(FormsTest, BadSubmissionsAreRefusedAndStoreNothing)
{
    // All seven posts come from one client and must reach the checks on their content, so none may
    // be answered with 429.
    auto server = startServer({"--report-limit", "0"});
    auto client = server->client();
    const std::string before = dumpDatabase(database());
    // The over-long fields are one byte past 4000 and 200. The 40 KiB body is also past the text
    // bound, yet it must give 413, so the size of the body is judged before its fields.
    const std::vector<std::tuple<const char *, std::string, int, const char *>> rows = {
        {"no text", "question=1_1&text=", 400, "請寫下題目哪裡有問題"},
        {"only spaces", "question=1_1&text=+++", 400, "請寫下題目哪裡有問題"},
        {"text over its bound", "question=1_1&text=" + std::string(4001, 'x'), 400, "太長"},
        {"question over its bound", "question=" + std::string(201, 'q') + "&text=t", 400, "太長"},
        {"contact over its bound", "text=t&contact=" + std::string(201, 'c'), 400, "太長"},
        {"not UTF-8", "text=%ff", 400, "格式不正確"},
        {"body over 32 KiB", "text=" + std::string(40 * 1024, 'x'), 413, "Error"},
    };
    for (const auto &[name, body, status, shown] : rows) {
        auto reply = client->Post("/forms/report.html", body, kFormType);
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->status, status) << name;
        EXPECT_NE(reply->body.find(shown), std::string::npos) << name << "\n" << reply->body;
    }
    EXPECT_EQ(dumpDatabase(database()), before);
    EXPECT_NE(reports().output.find("0 reports"), std::string::npos);
}

TEST_P(FormsTest, SubmissionsAreRateLimitedPerClient)
{
    auto server = startServer({"--report-limit", "2"});
    auto client = server->client();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(client->Post("/forms/feedback.html", "text=hi", kFormType)->status, 200) << i;
    // The limit of 2 is used up by the loop, so the third post is refused, and the listing below
    // must count 2 rather than 3.
    auto refused = client->Post("/forms/feedback.html", "text=hi", kFormType);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
    // Reading the form is not limited.
    EXPECT_EQ(client->Get("/forms/feedback.html")->status, 200);
    EXPECT_NE(reports().output.find("2 reports"), std::string::npos);
}

// A TEST_P body runs only once its suite is instantiated, so without this line none of the tests
// above would run.
VASTELO_ON_BOTH_ENGINES(FormsTest);

} // namespace
} // namespace vastelo::server::testing
