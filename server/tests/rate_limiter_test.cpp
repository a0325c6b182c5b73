// Per-client token buckets, driven by explicit time points.

#include "rate_limiter.h"

#include <gtest/gtest.h>

namespace vastelo::server {
namespace {

using namespace std::chrono_literals;
const RateLimiter::Clock::time_point t0{};

TEST(RateLimiterTest, ABurstThenOneRequestPerShare)
{
    RateLimiter limiter(3); // 3 at once, then one every 20 s
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_FALSE(limiter.allow("a", t0 + 1s));
    EXPECT_TRUE(limiter.allow("b", t0 + 1s)) << "clients have buckets of their own";
    EXPECT_FALSE(limiter.allow("a", t0 + 19s));
    EXPECT_TRUE(limiter.allow("a", t0 + 21s));
    EXPECT_FALSE(limiter.allow("a", t0 + 22s));
    // A long pause refills the bucket to the burst and no further.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.allow("a", t0 + 1h)) << i;
    EXPECT_FALSE(limiter.allow("a", t0 + 1h));
    EXPECT_EQ(limiter.retryAfterSeconds(), 20u);
}

TEST(RateLimiterTest, ZeroMeansNoLimit)
{
    RateLimiter limiter(0);
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(limiter.allow("a", t0));
}

TEST(RateLimiterTest, TrackedClientsAreBounded)
{
    RateLimiter limiter(2, 2);
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0));
    EXPECT_FALSE(limiter.allow("c", t0)) << "no room while a and b are still counted";
    // Once a's and b's buckets are full again they are forgotten and c gets a place.
    EXPECT_TRUE(limiter.allow("c", t0 + 1min));
    EXPECT_TRUE(limiter.allow("d", t0 + 1min));
}

} // namespace
} // namespace vastelo::server
