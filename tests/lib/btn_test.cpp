#include "harness/harness.h"
#include "lib/btn.h"
#include "platform/widgets/button.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;

namespace {

TEST(BackBtn, SizesComeFromTheBarHeightAndTheAspect)
{
    struct Case {
        QSize window;
        double aspect; // vertical / horizontal content scale (units per pixel) of that window
        double topBgY0;
    };
    const Case cases[] = {
        {{640, 960}, 1, 0},
        {{640, 1136}, 960 / 1136.0, 20}, // a taller phone with a status bar
        {{768, 1024}, (480 / 1024.0) / (320 / 768.0), 10},
    };
    for (const Case c : cases) {
        Harness h(Harness::emptyStage());
        h.stage().window()->resize(c.window);
        h.advance(16);
        ASSERT_NEAR(h.stage().metrics().aspectFactor, c.aspect, 1e-3) << c.window.height();
        Globals g;
        g.topBgY0 = c.topBgY0;
        g.topBgY = 33 * c.aspect;
        auto *group = new Group(h.stage().root());
        Button *b = backBtn(g, h.stage(), {}, group);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parentGroup(), group);
        EXPECT_DOUBLE_EQ(b->width(), 48);
        EXPECT_DOUBLE_EQ(b->height(), g.topBgY + 1);
        EXPECT_DOUBLE_EQ(b->x(), 24);
        EXPECT_DOUBLE_EQ(b->y(), g.topBgY0 + g.topBgY / 2);

        auto *arrow = qobject_cast<Image *>(h.find("backBtnArrow"));
        ASSERT_NE(arrow, nullptr) << "the arrow picture is missing";
        EXPECT_EQ(arrow->parentGroup(), group);
        EXPECT_GT(group->children().indexOf(arrow), group->children().indexOf(b)); // over it
        EXPECT_NEAR(arrow->width(), g.topBgY * 1.8 / c.aspect, 1e-9);
        EXPECT_NEAR(arrow->height(), g.topBgY * 1.21, 1e-9);
        EXPECT_EQ(arrow->contentBounds().center(), b->contentBounds().center());
        // On the screen the picture keeps the proportions of its source.
        const QSizeF natural = Image::naturalSize(":/image/btnBack.png");
        EXPECT_NEAR(arrow->width() / (arrow->height() / c.aspect),
                    natural.width() / natural.height(), 0.02);
    }
}

TEST(BackBtn, ReleaseOnTheArrowCallsOnReleaseAndPressShowsGrey)
{
    Harness h(Harness::emptyStage());
    Globals g;
    g.topBgY0 = 20;
    int released = 0;
    Button *b = backBtn(
        g, h.stage(), [&] { ++released; }, h.stage().root());
    auto *shape = qobject_cast<Shape *>(b->shape());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->fillColor().a, 0); // invisible at rest

    const QPointF centre = h.find("backBtnArrow")->contentBounds().center();
    h.press(centre);
    EXPECT_GT(shape->fillColor().a, 0);
    EXPECT_LT(shape->fillColor().a, 0.5); // faint
    EXPECT_EQ(released, 0);               // pressing is not releasing
    h.release(centre);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(shape->fillColor().a, 0);

    h.tapAt({60, centre.y()});   // right of the button
    h.tapAt({24, 20 + 33 + 10}); // below the bar
    EXPECT_EQ(released, 1);
    h.tapAt({2, 21}); // its corner
    EXPECT_EQ(released, 2);
}

TEST(BackBtn, Screenshot)
{
    Harness h(Harness::emptyStage());
    Globals g;
    auto *bar = new Rect(h.stage().root(), 160, g.topBgY / 2, 320, g.topBgY);
    bar->setFillColor({g.rgb1, g.rgb2, g.rgb3, 1});
    Button *b = backBtn(g, h.stage(), {}, h.stage().root());
    h.screenshot("btn_back");
    h.press(b->contentBounds().center());
    h.screenshot("btn_back_pressed");
    h.release(b->contentBounds().center());
    EXPECT_NE(h.find("backBtnArrow"), nullptr);
}

} // namespace
