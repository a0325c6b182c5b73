#pragma once
// The real vastelo-server binary, started as a child process on a free loopback port with its
// log in a file. Tests talk to it over HTTP only.

#include "temp_dir.h"

#include <httplib.h>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vastelo::server::testing {

class ServerProcess {
public:
    // Starts the server with `args` (for instance {"--db", database}) plus a free port, and waits
    // until it listens. Fails the current test (and returns a stopped object) when it does not.
    explicit ServerProcess(std::vector<std::string> args);
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;
    ~ServerProcess();

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // The most memory the process has held at once so far (VmHWM), in KiB; 0 when unknown.
    long peakMemoryKiB() const;
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" + the base path given with --base-path (default "/").
    std::string baseUrl() const;
    std::unique_ptr<httplib::Client> client() const;

    // Sends SIGTERM and waits; the exit code, or -1 if the process ended otherwise.
    int terminate();

    // What the server has logged so far.
    std::string log() const;

private:
    void start(std::vector<std::string> args);

    TempDir m_dir;
    std::string m_basePath = "/";
    pid_t m_pid = -1;
    int m_port = 0;
};

// Binary path of the server under test.
std::string serverBinary();

} // namespace vastelo::server::testing
