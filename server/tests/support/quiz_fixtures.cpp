#include "quiz_fixtures.h"

#include "pg_cluster.h"

#include <gtest/gtest.h>

namespace vastelo::server::testing {

std::string textOfBytes(std::size_t bytes, const std::string &tag)
{
    std::string text = tag.substr(0, bytes);
    static const std::string kCharacter = "題"; // 3 bytes in UTF-8
    while (text.size() + kCharacter.size() <= bytes)
        text += kCharacter;
    while (text.size() < bytes)
        text += 'x';
    return text;
}

namespace {

std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

} // namespace

std::string quizJson(int questions, std::size_t fieldBytes, const std::string &title,
                     const std::string &tag)
{
    std::string out = "[";
    for (int i = 1; i <= questions; ++i) {
        const std::string n = std::to_string(i);
        if (i > 1)
            out += ",";
        out += "{\"N\":" + quoted("1700000000_" + n);
        for (const char *field : {"Q", "A", "B", "C", "D"})
            out += ",\"" + std::string(field) +
                   "\":" + quoted(textOfBytes(fieldBytes, tag + field + n));
        out += ",\"R\":" + quoted(std::string(1, static_cast<char>('A' + i % 4)));
        if (i == 1 && !title.empty())
            out += ",\"fileName\":" + quoted(title);
        out += "}";
    }
    return out + "]";
}

std::string engineName(Engine engine)
{
    return engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

std::string newDatabase(Engine engine, const std::string &dir)
{
    if (engine == Engine::Postgres)
        return newPgDatabase();
    return "sqlite:" + dir + "/vastelo.sqlite";
}

IssuedCode requestCode(httplib::Client &client, const std::string &basePath)
{
    IssuedCode issued;
    auto reply = client.Get(basePath + "apps/quiz/count.php");
    if (!reply) {
        ADD_FAILURE() << "count.php: " << httplib::to_string(reply.error());
        return issued;
    }
    EXPECT_EQ(reply->status, 200) << reply->body;
    issued.code = reply->body;
    issued.token = reply->get_header_value("X-Owner-Token");
    EXPECT_FALSE(issued.token.empty()) << "no owner token with code " << issued.code;
    return issued;
}

httplib::Result uploadQuiz(httplib::Client &client, const std::string &fileName,
                           const std::string &content, const std::string &token,
                           const std::string &field, const std::string &basePath)
{
    httplib::MultipartFormDataItems items = {{field, content, fileName, "application/json"}};
    httplib::Headers headers = {{"Customer-Header", "Custom Header Value"}};
    if (!token.empty())
        headers.emplace("X-Owner-Token", token);
    return client.Post(basePath + "apps/quiz/uploadQuiz.php", headers, items);
}

IssuedCode shareQuiz(httplib::Client &client, const std::string &quiz)
{
    const IssuedCode issued = requestCode(client);
    auto reply = uploadQuiz(client, issued.code + ".json", quiz, issued.token);
    EXPECT_TRUE(reply && reply->status == 200 && reply->body == "OK")
        << "upload under " << issued.code << ": "
        << (reply ? reply->body : httplib::to_string(reply.error()));
    return issued;
}

httplib::Result downloadQuiz(httplib::Client &client, const std::string &code,
                             const std::string &basePath)
{
    return client.Get(basePath + "apps/quiz/uploadedQuiz/" + code + ".json",
                      {{"Cache-Control", "no-cache"}});
}

} // namespace vastelo::server::testing
