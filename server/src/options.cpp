/*
 * Turns the command line into an Options value, or into one error text for the first mistake met.
 * parseOptions first looks for a subcommand, which must be the first argument, then reads the rest
 * as pairs of a name and a value. Whole-number options share one path: numberOption gives the
 * range and the field to fill, and parseNumber checks the text against that range. Addresses and
 * base paths are stored in normalised form, so later code need not deal with variants.
 */
#include "options.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <regex>

namespace vastelo::server {
namespace {

// Reads the value of option `name` as a whole number from `low` to `high`.
bool parseNumber(const std::string &text, long long low, long long high, long long &out,
                 const std::string &name, std::string &error)
{
    // from_chars skips no spaces and takes no "+", and it stops at the first character that does
    // not fit. Comparing ptr with end therefore refuses "80x", which would otherwise pass as 80. A
    // number too large for long long comes back as an error in ec, before the range is looked at.
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ec == std::errc() && ptr == end && !text.empty() && out >= low && out <= high)
        return true;
    error = name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
}

// Letters, digits and - _ . ~ between slashes; the result starts and ends with "/".
std::optional<std::string> normaliseBasePath(const std::string &text)
{
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (!plain && c != '/')
            return std::nullopt;
    }
    // "quiz" becomes "/quiz/", and an empty text becomes "/", because the slash put in front also
    // serves as the one at the end.
    std::string path = text;
    if (!path.starts_with('/'))
        path.insert(path.begin(), '/');
    if (!path.ends_with('/'))
        path += '/';
    // Looked for after the slashes are added, so that it covers the finished path: "a//b" is
    // refused, and so is "//".
    if (path.find("//") != std::string::npos)
        return std::nullopt;
    return path;
}

// The options that take a whole number, with their ranges.
struct NumberOption {
    long long low;
    long long high;
    // Points into the Options passed to numberOption, so it must not be used after that object is
    // gone.
    unsigned *target;
};

// Nothing means that the name is not a whole-number option, and parseOptions then tries the names
// that remain. Each upper bound fits in unsigned, which the cast in parseOptions relies on; keep
// that so when adding an option.
std::optional<NumberOption> numberOption(const std::string &name, Options &options)
{
    // Requests per client and minute; 0 turns the limit off.
    constexpr long long kRate = 1000000;
    if (name == "--threads")
        return NumberOption{1, 1024, &options.threads};
    if (name == "--io-threads")
        return NumberOption{0, 256, &options.ioThreads};
    if (name == "--count-limit")
        return NumberOption{0, kRate, &options.countPerMinute};
    if (name == "--upload-limit")
        return NumberOption{0, kRate, &options.uploadPerMinute};
    if (name == "--report-limit")
        return NumberOption{0, kRate, &options.reportsPerMinute};
    if (name == "--max-connections")
        return NumberOption{1, 1000000, &options.maxConnections};
    if (name == "--max-connections-per-client")
        return NumberOption{1, 1000000, &options.maxConnectionsPerClient};
    if (name == "--header-timeout")
        return NumberOption{1, 3600, &options.headerSeconds};
    if (name == "--body-timeout")
        return NumberOption{1, 3600, &options.bodySeconds};
    if (name == "--idle-timeout")
        return NumberOption{1, 3600, &options.idleSeconds};
    return std::nullopt;
}

bool isDate(const std::string &text)
{
    // regex_match needs the whole text to fit. The fixed widths matter to the code that later cuts
    // year, month and day out by position. Being static, the expression is built once, on the
    // first call.
    static const std::regex date(R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]))");
    return std::regex_match(text, date);
}

} // namespace

std::optional<std::string> normaliseAddress(const std::string &text)
{
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(text, error);
    if (error)
        return std::nullopt;
    // is_v6 has to come first, as to_v6 throws for an IPv4 address. The conversion to IPv4
    // likewise throws unless the address is a mapped one.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6())
            .to_string();
    return address.to_string();
}

std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error)
{
    Options options;
    std::size_t i = 0;
    if (!args.empty() && args[0] == "corrections") {
        // A FILE may not start with "--", so `corrections --data DIR` is reported as lacking its
        // file instead of taking "--data" for the file name.
        if (args.size() < 2 || args[1].starts_with("--")) {
            error = "corrections needs the FILE of the override map";
            return std::nullopt;
        }
        options.command = Options::Command::Corrections;
        options.correctionsFile = args[1];
        i = 2;
    } else if (!args.empty() && args[0] == "reports") {
        options.command = Options::Command::Reports;
        i = 1;
    }
    for (; i < args.size(); ++i) {
        const std::string &name = args[i];
        // Help wins over a subcommand and over whatever follows it, since the remaining arguments
        // are not read. It is tested before the check for a value because it takes none.
        if (name == "--help" || name == "-h") {
            options.command = Options::Command::Help;
            return options;
        }
        if (i + 1 >= args.size()) {
            error = name.starts_with("--") ? name + " needs a value" : "unknown argument " + name;
            return std::nullopt;
        }
        // Takes the value and moves i onto it, so the loop's own step goes to the next name. The
        // value is not inspected here: one that starts with "--" is still a value. When an option
        // is repeated the later value replaces the earlier, except for --trusted-proxy, which
        // collects them.
        const std::string &value = args[++i];
        long long number = 0;
        if (name == "--listen") {
            options.listen = value;
        } else if (name == "--port") {
            if (!parseNumber(value, 0, 65535, number, name, error))
                return std::nullopt;
            // The range just checked fits in an int, so the cast loses nothing.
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
        } else if (const auto range = numberOption(name, options)) {
            if (!parseNumber(value, range->low, range->high, number, name, error))
                return std::nullopt;
            *range->target = static_cast<unsigned>(number);
        } else if (name == "--trusted-proxy") {
            auto address = normaliseAddress(value);
            if (!address) {
                error = "--trusted-proxy takes an IP address";
                return std::nullopt;
            }
            // Kept in canonical form, so that different spellings of one address give the same
            // text.
            options.trustedProxies.push_back(*address);
        } else if (name == "--since" && options.command == Options::Command::Reports) {
            // Reached only after the `reports` subcommand; with the other commands --since falls
            // through to the unknown option error.
            if (!isDate(value)) {
                error = "--since takes a date as YYYY-MM-DD";
                return std::nullopt;
            }
            options.reportsSince = value;
        } else {
            error = "unknown option " + name;
            return std::nullopt;
        }
    }
    // The default is not empty, so this catches an empty value given explicitly, as an unset shell
    // variable in quotes would give.
    if (options.listen.empty()) {
        error = "--listen needs an address";
        return std::nullopt;
    }
    return options;
}

std::string usageText()
{
    // The defaults and limits are written out by hand here. When a default in Options or a meaning
    // of 0 changes, this text has to change with it.
    return R"(usage: vastelo-server [options]
       vastelo-server corrections FILE [--data DIR | --db DATABASE]
       vastelo-server reports [--since DATE] [--data DIR | --db DATABASE]

Serves share codes, shared quizzes, question corrections and the question-report and
feedback forms to the Vastelo app.

  --listen ADDR        address to listen on (default 127.0.0.1)
  --port N             port (default 8760; 0 picks a free one)
  --base-path PATH     path under which the app's paths are served (default /)
  --data DIR           folder of the default SQLite database (default ./server-data)
  --db DATABASE        sqlite:FILE, or a postgresql:// connection URI
  --threads N          database requests served at once (default 16)
  --io-threads N       threads serving connections (default 0: one per four processor cores)
  --count-limit N      new share codes per client and minute (default 60; 0: no limit)
  --upload-limit N     uploads per client and minute (default 60; 0: no limit)
  --report-limit N     question reports and feedback per client and minute (default 6)
  --max-connections N  open connections in total (default 4096)
  --max-connections-per-client N
                       open connections per client address (default 64)
  --header-timeout S   seconds for a request's line and headers (default 10)
  --body-timeout S     seconds for a request's whole body (default 30)
  --idle-timeout S     seconds a kept-alive connection waits for a request (default 30)
  --trusted-proxy ADDR a reverse proxy whose X-Forwarded-For names the client (repeatable)

corrections FILE checks FILE as a question override map and, when it is one, makes it the
map that the server hands out; a file that is not one leaves the served map as it was.
reports lists the question reports and feedback sent through the forms, oldest first, from
DATE (UTC) on when --since is given.
)";
}

} // namespace vastelo::server
