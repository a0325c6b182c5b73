#pragma once
// Running programs from tests: argument vectors only, never a shell.

#include <string>
#include <vector>

namespace vastelo::server::testing {

struct Completed {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string output; // standard output and standard error together
};

// Runs `argv` to its end and collects what it printed.
Completed runProgram(const std::vector<std::string> &argv);

// `argv` prefixed so that it runs as the user `user` when this process is root, unchanged
// otherwise (PostgreSQL's tools refuse to run as root).
std::vector<std::string> asUserWhenRoot(const std::string &user, std::vector<std::string> argv);

} // namespace vastelo::server::testing
