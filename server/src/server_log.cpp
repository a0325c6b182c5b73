#include "server_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace vastelo::server {
namespace {
constexpr std::size_t kMaxMessageBytes = 1000;
}

void logLine(std::string_view message)
{
    static std::mutex mutex;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    // Refusal reasons may quote names that a client chose: keep each event on one line of
    // bounded length, so that no client can forge or flood log lines.
    std::string text(message.substr(0, kMaxMessageBytes));
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    std::string line =
        std::string(stamp) + "." + std::to_string(1000 + millis).substr(1) + "Z " + text + "\n";
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace vastelo::server
