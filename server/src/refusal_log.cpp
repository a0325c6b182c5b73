/*
 * Counts lines per kind in windows that begin with a kind's first line, not on a shared clock.
 * Once a window has expired, the next line of that kind opens a new one and carries the old count
 * of suppressed lines with it.
 */
#include "refusal_log.h"

#include "server_log.h"

namespace vastelo::server {
namespace {
// Kinds are fixed texts of the server, but keep the table bounded all the same.
constexpr std::size_t kMaxKinds = 256;
} // namespace

RefusalLog::RefusalLog(std::size_t burst, Clock::duration window, Sink sink)
    : m_burst(burst), m_window(window), m_sink(sink ? std::move(sink) : Sink(logLine))
{}

bool RefusalLog::log(const std::string &kind, std::string_view line, Clock::time_point now)
{
    std::size_t suppressed = 0;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_kinds.find(kind);
        if (found == m_kinds.end()) {
            // Clearing drops the counts of all kinds, including suppressed lines not yet reported.
            if (m_kinds.size() >= kMaxKinds)
                m_kinds.clear();
            found = m_kinds.emplace(kind, Window{now}).first;
        }
        Window &window = found->second;
        if (now - window.start >= m_window) {
            suppressed = window.suppressed;
            window = Window{now};
        }
        if (window.written >= m_burst) {
            ++window.suppressed;
            return false;
        }
        ++window.written;
    }
    // The sink runs after the mutex is released, so slow output does not hold up other callers'
    // counting.
    if (suppressed == 0) {
        m_sink(line);
    } else {
        m_sink(std::string(line) + " (and " + std::to_string(suppressed) + " more refusals of " +
               kind + " not logged)");
    }
    return true;
}

} // namespace vastelo::server
