#pragma once
// The command line of vastelo-server.

#include <optional>
#include <string>
#include <vector>

namespace vastelo::server {

struct Options {
  enum class Command { Serve, Corrections, Help };

  Command command = Command::Serve;
  std::string correctionsFile;     // the FILE of `corrections FILE`
  std::string listen = "127.0.0.1";
  int port = 8760;                 // 0 picks a free port; the log says which
  std::string basePath = "/";      // always starts and ends with "/"
  std::string dataDir = "server-data";
  std::string database;            // empty: the SQLite file in dataDir
  unsigned threads = 16;
  unsigned countPerMinute = 60;    // per client; 0 turns the limit off
  unsigned uploadPerMinute = 60;   // per client; 0 turns the limit off
};

// Parses the arguments after the program name. On a mistake returns nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error);

// The text of --help.
std::string usageText();

}  // namespace vastelo::server
