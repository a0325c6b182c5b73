#include "options.h"

#include <charconv>

namespace vastelo::server {
namespace {

// Reads the value of option `name` as a whole number from `low` to `high`.
bool parseNumber(const std::string &text, long long low, long long high, long long &out,
                 const std::string &name, std::string &error) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (ec == std::errc() && ptr == end && !text.empty() && out >= low && out <= high) return true;
  error = name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
  return false;
}

// Letters, digits and - _ . ~ between slashes; the result starts and ends with "/".
std::optional<std::string> normaliseBasePath(const std::string &text) {
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
    if (!plain && c != '/') return std::nullopt;
  }
  std::string path = text;
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  if (!path.ends_with('/')) path += '/';
  if (path.find("//") != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error) {
  Options options;
  std::size_t i = 0;
  if (!args.empty() && args[0] == "corrections") {
    if (args.size() < 2 || args[1].starts_with("--")) {
      error = "corrections needs the FILE of the override map";
      return std::nullopt;
    }
    options.command = Options::Command::Corrections;
    options.correctionsFile = args[1];
    i = 2;
  }
  for (; i < args.size(); ++i) {
    const std::string &name = args[i];
    if (name == "--help" || name == "-h") {
      options.command = Options::Command::Help;
      return options;
    }
    if (i + 1 >= args.size()) {
      error = name.starts_with("--") ? name + " needs a value" : "unknown argument " + name;
      return std::nullopt;
    }
    const std::string &value = args[++i];
    long long number = 0;
    if (name == "--listen") {
      options.listen = value;
    } else if (name == "--port") {
      if (!parseNumber(value, 0, 65535, number, name, error)) return std::nullopt;
      options.port = static_cast<int>(number);
    } else if (name == "--base-path") {
      auto path = normaliseBasePath(value);
      if (!path) {
        error = "--base-path takes letters, digits, - _ . ~ and single slashes";
        return std::nullopt;
      }
      options.basePath = *path;
    } else if (name == "--data") {
      options.dataDir = value;
    } else if (name == "--db") {
      options.database = value;
    } else if (name == "--threads") {
      if (!parseNumber(value, 1, 1024, number, name, error)) return std::nullopt;
      options.threads = static_cast<unsigned>(number);
    } else if (name == "--count-limit" || name == "--upload-limit") {
      // Requests per client and minute; 0 turns the limit off.
      if (!parseNumber(value, 0, 1000000, number, name, error)) return std::nullopt;
      (name == "--count-limit" ? options.countPerMinute : options.uploadPerMinute) =
          static_cast<unsigned>(number);
    } else {
      error = "unknown option " + name;
      return std::nullopt;
    }
  }
  if (options.listen.empty()) {
    error = "--listen needs an address";
    return std::nullopt;
  }
  return options;
}

std::string usageText() {
  return R"(usage: vastelo-server [options]
       vastelo-server corrections FILE [--data DIR | --db DATABASE]

Serves share codes, shared quizzes and question corrections to the Vastelo app.

  --listen ADDR        address to listen on (default 127.0.0.1)
  --port N             port (default 8760; 0 picks a free one)
  --base-path PATH     path under which the app's paths are served (default /)
  --data DIR           folder of the default SQLite database (default ./server-data)
  --db DATABASE        sqlite:FILE, or a postgresql:// connection URI
  --threads N          requests served at once (default 16)
  --count-limit N      new share codes per client and minute (default 60; 0: no limit)
  --upload-limit N     uploads per client and minute (default 60; 0: no limit)

corrections FILE checks FILE as a question override map and, when it is one, makes it the
map that the server hands out; a file that is not one leaves the served map as it was.
)";
}

}  // namespace vastelo::server
