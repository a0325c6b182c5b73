/*
 * Runs a server executable as a forked child with its output going to a log file in a per-object
 * temporary directory. The constructor asks for port 0, then polls that log until the listening
 * line reveals the real port, which baseUrl() and client() use afterwards. m_pid is the shared
 * state: it is positive only while there is a child still to be reaped, and both terminate() and
 * the destructor test it before they signal anything.
 */
#include "server_process.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vastelo::server::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 20s;

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string serverBinary()
{
    return VASTELO_SERVER_BINARY;
}

ServerProcess::ServerProcess(std::vector<std::string> args) : m_dir("vastelo-server-proc")
{
    start(std::move(args));
}

void ServerProcess::start(std::vector<std::string> args)
{
    // The bound i + 1 leaves out a trailing "--base-path" without a value and also copes with an
    // empty list. If the option is repeated, the last value wins.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--base-path")
            m_basePath = args[i + 1];
    const std::string logFile = m_dir.file("server.log");
    std::vector<std::string> argv = {serverBinary(), "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());

    m_pid = fork();
    if (m_pid == 0) {
        const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one open file and so one offset, which keeps their output from
        // overwriting each other.
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        std::vector<char *> raw;
        // The pointers refer to the strings in argv, which must stay unchanged until execv, and
        // the list must end in a null pointer.
        for (auto &arg : argv)
            raw.push_back(arg.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        // Reached only if execv failed. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    ASSERT_GT(m_pid, 0) << "fork failed";

    const std::regex listening(R"(listening on http://[^:]+:(\d+)/)");
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        const std::string text = readFile(logFile);
        if (std::regex_search(text, match, listening)) {
            m_port = std::stoi(match[1].str());
            return;
        }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // waitpid has reaped the child, so its id may be reused and must not be signalled
            // later.
            m_pid = -1;
            FAIL() << "the server exited at start:\n" << text;
        }
        std::this_thread::sleep_for(20ms);
    }
    const std::string text = readFile(logFile);
    terminate();
    FAIL() << "the server did not start listening:\n" << text;
}

ServerProcess::~ServerProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string ServerProcess::baseUrl() const
{
    std::string path = m_basePath;
    // "app" becomes "/app/", an empty path becomes "/", and "/" stays as it is.
    if (!path.starts_with('/'))
        path.insert(path.begin(), '/');
    if (!path.ends_with('/'))
        path += '/';
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::unique_ptr<httplib::Client> ServerProcess::client() const
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
    client->set_connection_timeout(5);
    client->set_read_timeout(20);
    client->set_write_timeout(20);
    return client;
}

int ServerProcess::terminate()
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    // A clean shutdown is quick; a hung one is killed after a while and reported as -1.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long ServerProcess::peakMemoryKiB() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    // stol skips the blanks after the colon and stops at the unit. Without a child the file does
    // not exist, so the result is 0.
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return 0;
}

std::string ServerProcess::log() const
{
    return readFile(m_dir.file("server.log"));
}

} // namespace vastelo::server::testing
