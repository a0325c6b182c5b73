// The results screen's and statistics screen's own rules: bar fills, star texts, the star
// count's steps, row names and shares, the set's name.

#include "lib/results.h"

#include <gtest/gtest.h>

namespace {

using namespace vastelo;
using namespace vastelo::results;

TEST(Results, BarFillIsTheShareKeptWithinTheBar)
{
    struct Case {
        double count, total, fill;
    };
    const Case cases[] = {{17, 20, 0.85}, {0, 20, 0},  {20, 20, 1}, {3, 0, 0},
                          {25, 20, 1},    {-2, 20, 0}, {5, -1, 0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(barFill(c.count, c.total), c.fill) << c.count << "/" << c.total;
}

TEST(Results, StarTexts)
{
    const std::pair<int, QString> changes[] = {{3, "+3"}, {-4, "-4"}, {0, "+0"}, {12, "+12"}};
    for (const auto &[add, text] : changes)
        EXPECT_EQ(starChangeText(add), text) << add;
    EXPECT_EQ(starCountText(12, 30), "12/30");
    EXPECT_EQ(starCountText(0, 0), "0/0");
}

TEST(Results, StarCountdownStepsOneStarTowardsTheFinalCount)
{
    struct Case {
        int start, add;
        std::vector<int> shown; ///< after each step, and one step more
    };
    const Case cases[] = {
        {10, -4, {9, 8, 7, 6, 6}},
        {10, 3, {11, 12, 13, 13}},
        {10, 0, {10}},
    };
    for (const Case &c : cases) {
        StarCountdown count(c.start, c.add);
        EXPECT_EQ(count.shown(), c.start) << c.add;
        EXPECT_EQ(count.finalCount(), c.start + c.add) << c.add;
        EXPECT_EQ(count.stepsLeft(), std::abs(c.add)) << c.add;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            count.step();
            EXPECT_EQ(count.shown(), c.shown[i]) << c.add << " step " << i + 1;
        }
        EXPECT_EQ(count.stepsLeft(), 0) << c.add;
    }
}

TEST(Results, StatisticsRowNamesAndShares)
{
    EXPECT_EQ(statisticsRowName("第一章", ""), "第一章");
    EXPECT_EQ(statisticsRowName("第一章", "(練習)"), "第一章(練習)");
    EXPECT_EQ(statisticsRowName("隨機試題", "(練習)"), "隨機試題");
    const std::tuple<int, int, QString> shares[] = {
        {1, 0, "100%"}, {2, 1, "67%"}, {1, 2, "34%"}, {0, 3, "0%"}, {0, 0, "0%"}};
    for (const auto &[r, w, text] : shares)
        EXPECT_EQ(shareText(r, w), text) << r << "/" << w;
}

TEST(Results, TheSetsNameIsItsTitleOrElseTheChosenRow)
{
    Globals g;
    g.select2 = "隨機試題";
    EXPECT_EQ(shownSetName(g), "隨機試題");
    g.select2Title = "第一章 電學";
    EXPECT_EQ(shownSetName(g), "第一章 電學");
    EXPECT_EQ(resultsTitle(shownSetName(g), "工業配線"), "第一章 電學 工業配線");
}

TEST(Results, RunningSecondsAreRoundedDown)
{
    const std::pair<double, qint64> cases[] = {{0, 0}, {999.9, 0}, {1000, 1}, {75500, 75}};
    for (const auto &[ms, s] : cases)
        EXPECT_EQ(runningSeconds(ms), s) << ms;
}

} // namespace
