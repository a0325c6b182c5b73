// The refusal log writes a bounded number of lines per kind and spell, and says how many it
// left out; driven by explicit time points.

#include "refusal_log.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vastelo::server {
namespace {

using namespace std::chrono_literals;
const RefusalLog::Clock::time_point t0{};

TEST(RefusalLogTest, EachKindHasItsOwnBudgetAndTheSuppressedAreCounted)
{
    std::vector<std::string> lines;
    RefusalLog log(3, 10s, [&](std::string_view line) { lines.emplace_back(line); });
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(log.log("no such path", "404 " + std::to_string(i), t0 + 1ms * i), i < 3) << i;
    EXPECT_TRUE(log.log("slow headers", "408", t0 + 1s)) << "another kind is not held back";
    EXPECT_FALSE(log.log("no such path", "404 late", t0 + 9s));
    // The next spell's first line of the kind says how many the last one left out.
    EXPECT_TRUE(log.log("no such path", "404 again", t0 + 11s));
    const std::vector<std::string> expected = {
        "404 0", "404 1", "404 2", "408",
        "404 again (and 8 more refusals of no such path not logged)"};
    EXPECT_EQ(lines, expected);
    // A spell without suppressed lines adds nothing to the next one.
    EXPECT_TRUE(log.log("slow headers", "408 later", t0 + 30s));
    EXPECT_EQ(lines.back(), "408 later");
}

} // namespace
} // namespace vastelo::server
