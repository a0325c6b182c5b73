#pragma once
// The command line of vastelo-server.

#include <optional>
#include <string>
#include <vector>

namespace vastelo::server {

struct Options {
    enum class Command { Serve, Corrections, Reports, Help };

    Command command = Command::Serve;
    std::string correctionsFile; // the FILE of `corrections FILE`
    std::string reportsSince;    // the DATE (YYYY-MM-DD) of `reports --since DATE`
    std::string listen = "127.0.0.1";
    int port = 8760;            // 0 picks a free port; the log says which
    std::string basePath = "/"; // always starts and ends with "/"
    std::string dataDir = "server-data";
    std::string database;                  // empty: the SQLite file in dataDir
    unsigned threads = 16;                 // database work at once (one connection each)
    unsigned ioThreads = 0;                // threads serving sockets; 0: one per four cores
    unsigned countPerMinute = 60;          // per client; 0 turns the limit off
    unsigned uploadPerMinute = 60;         // per client; 0 turns the limit off
    unsigned reportsPerMinute = 6;         // question reports and feedback per client; 0: no limit
    unsigned maxConnections = 4096;        // open connections in total
    unsigned maxConnectionsPerClient = 64; // open connections per client address
    unsigned headerSeconds = 10;           // to send the request line and headers
    unsigned bodySeconds = 30;             // to send the whole body
    unsigned idleSeconds = 30;             // a kept-alive connection may wait for its next request
    // Peers whose X-Forwarded-For names the client (the reverse proxy in front of us).
    std::vector<std::string> trustedProxies;
};

// Parses the arguments after the program name. On a mistake returns nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error);

// `text` as an IP address in its canonical form (IPv4-mapped IPv6 as IPv4); nothing when it
// is not an address.
std::optional<std::string> normaliseAddress(const std::string &text);

// The text of --help.
std::string usageText();

} // namespace vastelo::server
