// Touch dispatch and the widgets, driven through the harness like a finger would.

#include "harness/harness.h"
#include "platform/widgets/button.h"
#include "platform/widgets/pickerwheel.h"
#include "platform/widgets/scrollview.h"
#include "platform/widgets/tableview.h"

#include <gtest/gtest.h>

using namespace platform;
using vastelo::test::Harness;

namespace {

struct WidgetsTest : ::testing::Test {
    Harness h{Harness::emptyStage()};
    Group *root() { return h.stage().root(); }
};

TEST_F(WidgetsTest, ButtonReleasesOnlyWhenLiftedInside)
{
    int presses = 0, releases = 0;
    ButtonOptions o;
    o.look = ButtonOptions::Look::RoundedRect;
    o.width = 100;
    o.height = 40;
    o.label = QStringLiteral("確定");
    o.onPress = [&](const TouchEvent &) { ++presses; };
    o.onRelease = [&](const TouchEvent &) { ++releases; };
    auto *b = new Button(root(), 160, 240, o);

    ASSERT_TRUE(h.tap(QStringLiteral("確定")));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);

    h.press({160, 240});
    EXPECT_TRUE(b->isPressed());
    h.moveTo({300, 240}); // slid off: no longer pressed
    EXPECT_FALSE(b->isPressed());
    h.release({300, 240});
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(releases, 1);

    b->setEnabled(false);
    h.tapAt({160, 240});
    EXPECT_EQ(presses, 2);
}

TEST_F(WidgetsTest, TouchGoesToTheFrontObjectAndFallsThroughWhenNotHandled)
{
    QStringList log;
    auto *back = new Rect(root(), 160, 240, 200, 200);
    auto *front = new Rect(root(), 160, 240, 50, 50);
    back->onTouch([&](const TouchEvent &e) {
        if (e.phase == TouchPhase::Began)
            log << "back";
        return true;
    });
    bool frontHandles = true;
    front->onTouch([&](const TouchEvent &e) {
        if (e.phase == TouchPhase::Began)
            log << "front";
        return frontHandles;
    });
    h.tapAt({160, 240});
    frontHandles = false;
    h.tapAt({160, 240});
    h.tapAt({100, 240}); // outside the front one
    front->setVisible(false);
    h.tapAt({160, 240});
    EXPECT_EQ(log, (QStringList{"front", "front", "back", "back", "back"}));
}

TEST_F(WidgetsTest, TapEventsCountQuickRepeats)
{
    std::vector<int> taps;
    auto *r = new Rect(root(), 160, 240, 100, 100);
    r->onTap([&](const TapEvent &e) {
        taps.push_back(e.numTaps);
        return true;
    });
    h.tapAt({160, 240});
    h.tapAt({162, 241});
    h.advance(1000);
    h.tapAt({160, 240});
    h.drag({160, 240}, {160, 280}); // a drag is no tap
    EXPECT_EQ(taps, (std::vector<int>{1, 2, 1}));
}

TEST_F(WidgetsTest, TapStopsAtTheObjectThatClaimedTheTouch)
{
    int below = 0, released = 0;
    auto *under = new Rect(root(), 160, 240, 320, 480);
    under->onTap([&](const TapEvent &) {
        ++below;
        return true;
    });
    ButtonOptions o;
    o.look = ButtonOptions::Look::Rect;
    o.label = QStringLiteral("關閉");
    Button *b = nullptr;
    o.onRelease = [&](const TouchEvent &) {
        ++released;
        b->removeSelf(); // like a dialog button that closes its dialog
    };
    b = new Button(root(), 160, 240, o);
    h.tapAt({160, 240});
    EXPECT_EQ(released, 1);
    EXPECT_EQ(below, 0);
    h.tapAt({160, 240}); // the button is gone: now the tap reaches what lies below
    EXPECT_EQ(below, 1);
}

// Revealing a band of the content moves it just into view, and only when it is not.
TEST_F(WidgetsTest, RevealScrollsJustFarEnoughToShowABand)
{
    const struct {
        double position, top, bottom, expected;
    } cases[] = {
        {0, 100, 130, 0},       // in view
        {0, 380, 410, -15},     // below: its bottom and the margin at the view's bottom
        {-300, 100, 130, -95},  // above: its top and the margin at the view's top
        {-300, 500, 530, -300}, // in view lower down
        {0, 900, 1400, -895},   // taller than the view: its top
        {0, 1980, 2010, -1600}, // no further than the content goes
    };
    for (const auto &c : cases) {
        ScrollViewOptions so;
        so.top = 40;
        so.height = 400;
        so.scrollHeight = 2000;
        auto *sv = new ScrollView(root(), so);
        sv->setContentPosition(c.position);
        sv->reveal(c.top, c.bottom, 5, 200);
        h.advance(250);
        EXPECT_DOUBLE_EQ(sv->contentPosition(), c.expected) << c.position << " " << c.top;
        sv->removeSelf();
    }
}

// A button inside a scroll view: a move beyond 10 units becomes a scroll, a shorter one
// still releases the button.
TEST_F(WidgetsTest, ButtonInScrollViewHandsOverBeyondTenUnits)
{
    struct Case {
        double dy;
        bool released;
        bool scrolled;
    } cases[] = {
        {9, true, false},
        {11, false, true},
        {-11, false, false /* top: springs back */},
    };
    for (const Case &c : cases) {
        ScrollViewOptions so;
        so.top = 0;
        so.height = 480;
        so.scrollHeight = 2000;
        auto *sv = new ScrollView(root(), so);
        sv->setContentPosition(-500);
        int releases = 0;
        ButtonOptions o;
        o.look = ButtonOptions::Look::Rect;
        o.width = 200;
        o.height = 100;
        o.label = QStringLiteral("列");
        o.onRelease = [&](const TouchEvent &) { ++releases; };
        auto *b = new Button(sv->content(), 160, 740, o); // shows at y 240

        h.press({160, 240});
        h.advance(16);
        h.moveTo({160, 240 + c.dy});
        h.advance(16);
        EXPECT_EQ(b->isPressed(), c.released) << c.dy; // handed over: cancelled
        h.release({160, 240 + c.dy});
        h.advance(2000);
        EXPECT_EQ(releases, c.released ? 1 : 0) << c.dy;
        if (c.scrolled)
            EXPECT_GT(sv->contentPosition(), -500) << c.dy;
        else if (c.released)
            EXPECT_DOUBLE_EQ(sv->contentPosition(), -500) << c.dy;
        delete sv;
    }
}

TEST_F(WidgetsTest, ScrollViewDragsFlingsAndStaysInBounds)
{
    ScrollViewOptions so;
    so.top = 40;
    so.height = 400;
    so.scrollHeight = 1200;
    auto *sv = new ScrollView(root(), so);
    h.drag({160, 400}, {160, 300}, 10, 100);
    const double afterDrag = sv->contentPosition();
    EXPECT_LE(afterDrag, -100);
    h.advance(3000); // momentum carries it further, then stops
    EXPECT_LT(sv->contentPosition(), afterDrag);
    EXPECT_GE(sv->contentPosition(), -800);
    EXPECT_FALSE(sv->isMoving());

    h.drag({160, 100}, {160, 460}, 4, 2000); // slow pull past the top
    h.advance(1000);
    EXPECT_DOUBLE_EQ(sv->contentPosition(), 0);

    sv->scrollToPosition(-5000, 300);
    h.advance(400);
    EXPECT_DOUBLE_EQ(sv->contentPosition(), -800);
}

TEST_F(WidgetsTest, TableViewDrawsOnlyRowsInViewAndReportsRowTouches)
{
    std::vector<int> rendered;
    std::vector<std::pair<RowPhase, int>> touches;
    TableViewOptions to;
    to.scroll.top = 0;
    to.scroll.height = 400;
    to.onRowRender = [&](TableRow &r) {
        rendered.push_back(r.index);
        new Text(r.view, QStringLiteral("第%1題").arg(r.index + 1), 20, r.height / 2,
                 TextOptions{Font::Sans, 14});
    };
    to.onRowTouch = [&](const RowTouchEvent &e) { touches.emplace_back(e.phase, e.row->index); };
    auto *tv = new TableView(root(), to);
    for (int i = 0; i < 1000; ++i)
        tv->insertRow(TableRow{0, 50});
    EXPECT_EQ(tv->renderedRowCount(), 8);
    EXPECT_EQ(rendered.size(), 8u);

    h.tapAt({160, 75}); // second row
    ASSERT_GE(touches.size(), 2u);
    EXPECT_EQ(touches[0], std::make_pair(RowPhase::Press, 1));
    EXPECT_EQ(touches[1], std::make_pair(RowPhase::Release, 1));

    touches.clear();
    h.drag({160, 300}, {160, 100}, 10, 100); // a drag cancels the row and scrolls
    EXPECT_EQ(touches.front(), std::make_pair(RowPhase::Press, 6));
    EXPECT_EQ(touches.back(), std::make_pair(RowPhase::Cancelled, 6));
    EXPECT_LT(tv->contentPosition(), -150);

    tv->scrollToIndex(500, 0);
    EXPECT_DOUBLE_EQ(tv->contentPosition(), -25000);
    EXPECT_NE(tv->row(500)->view, nullptr);
    EXPECT_EQ(tv->row(0)->view, nullptr); // far out of view: taken down
    EXPECT_LE(tv->renderedRowCount(), 30);
    ASSERT_NE(h.find(QStringLiteral("第501題")), nullptr);
}

// Rows of uneven heights, zero-height ones among them: after every insertion and scroll the
// drawn rows are exactly those that meet the window or lie within a window's height of it.
TEST_F(WidgetsTest, TableViewDrawsExactlyTheRowsNearTheWindow)
{
    TableViewOptions to;
    to.scroll.top = 0;
    to.scroll.height = 400;
    auto *tv = new TableView(root(), to);
    std::vector<double> tops;
    double total = 0;
    for (int i = 0; i < 600; ++i) {
        const double height = i % 7 == 3 ? 0 : 20 + (i * 37) % 60;
        tops.push_back(total);
        total += height;
        tv->insertRow(TableRow{0, height});
    }
    auto expectNear = [&](const char *where) {
        const double pos = -tv->contentPosition();
        for (int i = 0; i < tv->numRows(); ++i) {
            const double top = tops[std::size_t(i)], bottom = top + tv->row(i)->height;
            const bool inView = bottom > pos && top < pos + 400;
            const bool far = bottom < pos - 400 || top > pos + 800;
            const bool drawn = tv->row(i)->view != nullptr;
            if (inView)
                EXPECT_TRUE(drawn) << where << ": row " << i << " in view is not drawn";
            if (far)
                EXPECT_FALSE(drawn) << where << ": row " << i << " far out is drawn";
            EXPECT_DOUBLE_EQ(tv->rowTop(i), top) << where << ": row " << i;
        }
    };
    expectNear("after inserting");
    for (int index : {250, 3, 599, 0, 417}) {
        tv->scrollToIndex(index, 0);
        expectNear(qPrintable(QStringLiteral("at row %1").arg(index)));
    }
    tv->reloadData();
    expectNear("reloaded");
    tv->deleteAllRows();
    EXPECT_EQ(tv->renderedRowCount(), 0);
    tv->insertRow(TableRow{0, 30});
    EXPECT_EQ(tv->renderedRowCount(), 1);
}

TEST_F(WidgetsTest, PickerWheelSettlesOnARow)
{
    PickerWheelOptions po;
    po.values = {"10", "20", "30", "40", "50", "60"};
    po.startIndex = 2;
    auto *pw = new PickerWheel(root(), po);
    EXPECT_EQ(pw->currentValue(), "30");
    // About two rows up, then held still before lifting: no fling.
    h.press({160, 200});
    for (int i = 1; i <= 8; ++i) {
        h.advance(30);
        h.moveTo({160, 200 - 83.0 * i / 8});
    }
    h.advance(300);
    h.release({160, 117});
    h.advance(2000);
    EXPECT_EQ(pw->currentValue(), "50");
    EXPECT_DOUBLE_EQ(std::fmod(-pw->contentPosition(), 40.0), 0.0);
}

} // namespace
