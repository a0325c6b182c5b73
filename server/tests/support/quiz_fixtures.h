#pragma once
// Quizzes as the app writes them, the engines the tests run on, and the client side of the
// protocol (a code with its token, an upload).

#include <cstddef>
#include <httplib.h>
#include <memory>
#include <string>

namespace vastelo::server::testing {

// A text of exactly `bytes` UTF-8 bytes: Chinese characters (3 bytes each), padded with "x".
std::string textOfBytes(std::size_t bytes, const std::string &tag = "");

// A quiz file of `questions` complete questions whose five texts have `fieldBytes` bytes, the
// first carrying `title` as fileName when it is not empty. `tag` makes quizzes differ.
std::string quizJson(int questions, std::size_t fieldBytes = 30, const std::string &title = "",
                     const std::string &tag = "");

enum class Engine { Sqlite, Postgres };
std::string engineName(Engine engine);

// A fresh, empty database of `engine` for one test, as a --db value. SQLite files live in
// `dir`.
std::string newDatabase(Engine engine, const std::string &dir);

struct IssuedCode {
    std::string code;
    std::string token;
};

// GET count.php; fails the test unless a code and a token came back.
IssuedCode requestCode(httplib::Client &client, const std::string &basePath = "/");

// POST uploadQuiz.php with one file part, as the app sends it.
httplib::Result uploadQuiz(httplib::Client &client, const std::string &fileName,
                           const std::string &content, const std::string &token,
                           const std::string &field = "myfile", const std::string &basePath = "/");

// A new code with `quiz` uploaded under it; fails the test unless the upload was stored.
IssuedCode shareQuiz(httplib::Client &client, const std::string &quiz);

// GET the quiz of `code`.
httplib::Result downloadQuiz(httplib::Client &client, const std::string &code,
                             const std::string &basePath = "/");

} // namespace vastelo::server::testing
