#include "platform/clock.h"
#include "platform/display.h"
#include "platform/stage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct ClockTest : ::testing::Test {
    Clock clock{Clock::Mode::Virtual};
};

TEST_F(ClockTest, TimerRunsItsRepeatCountAtItsInterval)
{
    std::vector<double> fired;
    clock.after(100, [&] { fired.push_back(clock.now()); }, 3);
    clock.advance(99);
    EXPECT_TRUE(fired.empty());
    clock.advance(1000);
    EXPECT_EQ(fired, (std::vector<double>{100, 200, 300}));
}

TEST_F(ClockTest, ZeroIterationsRepeatsUntilCancelled)
{
    int n = 0;
    const ClockId id = clock.after(10000, [&] { ++n; }, 0);
    clock.advance(35000);
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(clock.isActive(id));
    clock.cancel(id);
    clock.advance(50000);
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(clock.isActive(id));
}

TEST_F(ClockTest, CancelFromInsideOwnCallbackStopsRepeats)
{
    int n = 0;
    ClockId id = 0;
    id = clock.after(10, [&] {
        if (++n == 2)
            clock.cancel(id);
    }, 0);
    clock.advance(100);
    EXPECT_EQ(n, 2);
}

TEST_F(ClockTest, TimersDieWithTheirContext)
{
    int a = 0, b = 0;
    auto *ctx = new QObject;
    clock.after(10, [&] { ++a; }, 0, ctx);
    clock.after(10, [&] { ++b; }, 0);
    clock.advance(25);
    delete ctx;
    clock.advance(25);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);

    QObject scene;
    clock.after(10, [&] { ++a; }, 0, &scene);
    clock.cancelAll(&scene);
    clock.advance(100);
    EXPECT_EQ(a, 2);
}

TEST_F(ClockTest, TimersDueTogetherRunInTheOrderTheyWereStarted)
{
    QString order;
    clock.after(50, [&] { order += 'b'; });
    clock.after(20, [&] { order += 'a'; });
    clock.after(50, [&] { order += 'c'; });
    clock.advance(50);
    EXPECT_EQ(order, "abc");
}

TEST_F(ClockTest, WallClockFollowsVirtualTime)
{
    clock.setWallTime(1700000000);
    clock.advance(2500);
    EXPECT_EQ(clock.unixTime(), 1700000002);
    EXPECT_EQ(clock.localDateTime().toSecsSinceEpoch(), 1700000002);
}

TEST_F(ClockTest, SeededRandomRepeats)
{
    clock.seed(42);
    std::vector<int> a, b;
    for (int i = 0; i < 20; ++i)
        a.push_back(clock.randomInt(1, 6));
    clock.seed(42);
    for (int i = 0; i < 20; ++i)
        b.push_back(clock.randomInt(1, 6));
    EXPECT_EQ(a, b);
    for (int v : a) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 6);
    }
}

TEST(Easing, EndsAndMidpoints)
{
    struct Case { Easing e; double mid; } cases[] = {
        {Easing::Linear, 0.5}, {Easing::InQuad, 0.25}, {Easing::OutQuad, 0.75},
        {Easing::InOutQuad, 0.5}, {Easing::OutCubic, 0.875},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(ease(c.e, 0), 0) << int(c.e);
        EXPECT_DOUBLE_EQ(ease(c.e, 1), 1) << int(c.e);
        EXPECT_DOUBLE_EQ(ease(c.e, 0.5), c.mid) << int(c.e);
    }
    EXPECT_DOUBLE_EQ(ease(Easing::InOutQuad, 0.25), 0.125);
}

struct TransitionTest : ::testing::Test {
    Clock clock{Clock::Mode::Virtual};
    Stage stage{clock, StageOptions{QSize(640, 960), Profile::Android, 0, 0, 0, false}};
};

TEST_F(TransitionTest, ReachesEndValuesAndCompletesOnce)
{
    auto *r = new Rect(stage.root(), 10, 20, 50, 50);
    int completed = 0;
    TransitionParams p;
    p.x = 110;
    p.alpha = 0;
    p.xScale = 2;
    p.rotation = 90;
    p.time = 300;
    p.onComplete = [&] { ++completed; };
    clock.transition(r, p);
    clock.advance(150);
    EXPECT_GT(r->x(), 10);
    EXPECT_LT(r->x(), 110);
    clock.advance(200);
    EXPECT_DOUBLE_EQ(r->x(), 110);
    EXPECT_DOUBLE_EQ(r->y(), 20);  // untouched
    EXPECT_DOUBLE_EQ(r->alpha(), 0);
    EXPECT_DOUBLE_EQ(r->xScale(), 2);
    EXPECT_DOUBLE_EQ(r->rotation(), 90);
    clock.advance(1000);
    EXPECT_EQ(completed, 1);
}

TEST_F(TransitionTest, DelayHoldsTheStartValuesTakenWhenMovementBegins)
{
    auto *r = new Rect(stage.root(), 0, 0, 10, 10);
    TransitionParams p;
    p.y = 100;
    p.time = 100;
    p.delay = 200;
    clock.transition(r, p);
    clock.advance(150);
    r->setY(50);  // moved by someone else before the transition starts
    clock.advance(60);
    EXPECT_GE(r->y(), 50);
    clock.advance(200);
    EXPECT_DOUBLE_EQ(r->y(), 100);
}

TEST_F(TransitionTest, CancelledOrOrphanedTransitionsNeverComplete)
{
    auto *a = new Rect(stage.root(), 0, 0, 10, 10);
    auto *b = new Rect(stage.root(), 0, 0, 10, 10);
    int completed = 0;
    TransitionParams p;
    p.x = 100;
    p.time = 100;
    p.onComplete = [&] { ++completed; };
    const ClockId id = clock.transition(a, p);
    clock.transition(b, p);
    clock.advance(50);
    clock.cancel(id);
    delete b;
    clock.advance(500);
    EXPECT_EQ(completed, 0);
    EXPECT_LT(a->x(), 100);
}

}  // namespace
