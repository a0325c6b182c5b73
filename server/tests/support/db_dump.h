#pragma once
// Reads everything a server keeps in its database, for comparing before and after a request.

#include <string>

namespace vastelo::server::testing {

// `database` as given to --db ("sqlite:FILE" or a postgresql:// URI). One line per row of
// share_codes, quizzes and corrections, in key order; bodies are written as their bytes.
std::string dumpDatabase(const std::string &database);

} // namespace vastelo::server::testing
