/*
 * Decides per client whether a request may pass, using buckets that are topped up from the elapsed
 * time when they are looked at, without a timer. allow() holds the mutex throughout, and refill()
 * and forgetFullBuckets() rely on that lock. A new client starts with a full bucket.
 */
#include "rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace vastelo::server {

RateLimiter::RateLimiter(unsigned perMinute, std::size_t maxClients)
    : m_perMinute(perMinute), m_maxClients(maxClients)
{}

void RateLimiter::refill(Bucket &bucket, Clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    if (seconds > 0) {
        // At 30 per minute, 4 seconds add 2 tokens; the cap stops idle clients from saving up more
        // than one minute's worth.
        bucket.tokens =
            std::min<double>(m_perMinute, bucket.tokens + seconds * m_perMinute / 60.0);
        bucket.updated = now;
    }
}

void RateLimiter::forgetFullBuckets(Clock::time_point now)
{
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        refill(it->second, now);
        // A full bucket equals a new client's, so forgetting it changes no later decision.
        if (it->second.tokens >= m_perMinute)
            it = m_buckets.erase(it);
        else
            ++it;
    }
}

bool RateLimiter::allow(const std::string &client, Clock::time_point now)
{
    if (m_perMinute == 0)
        return true;
    std::lock_guard lock(m_mutex);
    auto it = m_buckets.find(client);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= m_maxClients)
            forgetFullBuckets(now);
        if (m_buckets.size() >= m_maxClients)
            return false;
        it = m_buckets.emplace(client, Bucket{static_cast<double>(m_perMinute), now}).first;
    }
    Bucket &bucket = it->second;
    refill(bucket, now);
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

unsigned RateLimiter::retryAfterSeconds() const
{
    if (m_perMinute == 0)
        return 1;
    // Rounded up: 40 per minute is 1.5 seconds, reported as 2.
    return std::max(1u, static_cast<unsigned>(std::ceil(60.0 / m_perMinute)));
}

} // namespace vastelo::server
