#pragma once
// Per-client rate limits: a token bucket per client address. A client may make `perMinute`
// requests at once and then one every 60 / perMinute seconds. Safe to call from any thread.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vastelo::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // `perMinute` 0 turns the limit off. `maxClients` bounds the memory: when that many
    // clients are tracked, the ones whose buckets have refilled are forgotten, and if none has,
    // new clients are refused until some have.
    explicit RateLimiter(unsigned perMinute, std::size_t maxClients = 100000);

    // Takes one request from `client`'s bucket; false when the bucket is empty.
    bool allow(const std::string &client, Clock::time_point now = Clock::now());

    // Seconds until `client` may try again (at least 1).
    unsigned retryAfterSeconds() const;

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    void refill(Bucket &bucket, Clock::time_point now) const;
    void forgetFullBuckets(Clock::time_point now);

    const unsigned m_perMinute;
    const std::size_t m_maxClients;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace vastelo::server
