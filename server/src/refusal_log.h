#pragma once
// The log of refused requests, rate-limited per kind of refusal: a flood of one kind (404s,
// slow clients, oversized bodies) writes a bounded number of lines, and the next line of
// that kind after a quiet spell says how many were left out. Safe to call from any thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vastelo::server {

class RefusalLog {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(std::string_view)>;

    // At most `burst` lines of one kind per `window`; `sink` writes one line (logLine by
    // default).
    explicit RefusalLog(std::size_t burst = 50, Clock::duration window = std::chrono::seconds(10),
                        Sink sink = nullptr);

    // Logs `line` unless `kind` has used up its lines of the current window.
    // Returns whether it was written.
    bool log(const std::string &kind, std::string_view line, Clock::time_point now = Clock::now());

private:
    struct Window {
        Clock::time_point start;
        std::size_t written = 0;
        std::size_t suppressed = 0;
    };

    const std::size_t m_burst;
    const Clock::duration m_window;
    const Sink m_sink;
    std::mutex m_mutex;
    std::unordered_map<std::string, Window> m_kinds;
};

} // namespace vastelo::server
