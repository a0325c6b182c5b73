// The desktop window: it opens at the largest window of the content's 2:3 shape that fits the
// screen, and a resized window keeps the shape the screens were laid out for, letterboxed in
// the background colour.

#include "harness/harness.h"
#include "platform/stage.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;
using vastelo::test::Harness;

namespace {

TEST(Window, OpensAtTheLargestTwoByThreeWindowThatFitsTheScreen)
{
    const struct {
        QSize available, frame, expected;
    } cases[] = {
        {{1366, 728}, {16, 48}, {453, 680}},  // a 768-pixel laptop screen with a task bar
        {{1920, 1040}, {16, 48}, {661, 992}}, // full HD
        {{1280, 1024}, {0, 0}, {683, 1024}},  // height bound, no frame
        {{600, 2000}, {0, 0}, {600, 900}},    // width bound (a screen on its side)
        {{100, 100}, {16, 48}, {160, 240}},   // never below the smallest usable window
    };
    for (const auto &c : cases)
        EXPECT_EQ(largestWindow(c.available, c.frame), c.expected)
            << c.available.width() << "x" << c.available.height();
}

TEST(Window, LetterboxCentresTheLargestRectangleOfTheShape)
{
    const struct {
        QSize area;
        double aspect;
        QRect expected;
    } cases[] = {
        {{1280, 720}, 1.5, {400, 0, 480, 720}},
        {{768, 1366}, 1.5, {0, 107, 768, 1152}},
        {{640, 960}, 1.5, {0, 0, 640, 960}},
        {{360, 780}, 780 / 360.0, {0, 0, 360, 780}},
        {{0, 0}, 1.5, {0, 0, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(letterbox(c.area, c.aspect), c.expected)
            << c.area.width() << "x" << c.area.height();
}

/// The grey level of a pixel of a window screenshot.
int greyAt(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

TEST(Window, AResizedDesktopWindowKeepsTheLayoutsShapeInTheBackgroundColour)
{
    for (const bool dark : {false, true}) {
        Harness::Options o;
        o.profile = Profile::Win;
        if (dark)
            o.files.push_back({QStringLiteral("page07_mode11"), QByteArray("0.95")});
        o.files.push_back({QStringLiteral("select0"), QByteArray("丙級檢定題庫")});
        Harness h(o);
        h.advance(400);
        ASSERT_EQ(h.currentScene(), "level0");
        const double aspect = h.stage().metrics().aspectFactor;
        const struct {
            QSize window;
            QRect content;
        } sizes[] = {{{1280, 720}, {400, 0, 480, 720}}, {{768, 1366}, {0, 107, 768, 1152}}};
        for (const auto &s : sizes) {
            h.stage().window()->resize(s.window);
            QCoreApplication::processEvents();
            const std::string label = std::to_string(s.window.width()) + "x" +
                                      std::to_string(s.window.height()) + (dark ? " dark" : "");
            EXPECT_EQ(h.stage().contentRect(), s.content) << label;
            EXPECT_DOUBLE_EQ(h.stage().metrics().aspectFactor, aspect) << label;
            // Overlays follow the content into its rectangle.
            EXPECT_EQ(h.stage().contentToHost(QRectF(0, 0, 320, 480)), QRectF(s.content)) << label;
            const QString path = h.screenshot(QStringLiteral("window_win_%1x%2_%3")
                                                  .arg(s.window.width())
                                                  .arg(s.window.height())
                                                  .arg(dark ? "dark" : "light"));
            const QImage shot(path);
            ASSERT_EQ(shot.size(), s.window) << label;
            // The letterbox shows the screen's background: white, or the dark background.
            const QPoint outside = s.content.x() > 0 ? QPoint(s.content.x() / 2, 360)
                                                     : QPoint(384, s.content.y() / 2);
            EXPECT_EQ(QColor(shot.pixel(outside)),
                      dark ? QColor(25, 28, 40) : QColor(255, 255, 255))
                << label;
            // The content is drawn undistorted: the book list's header band spans the
            // content's width and no more.
            const int headerY = s.content.y() + 10;
            EXPECT_NE(greyAt(shot, s.content.x() + 5, headerY),
                      greyAt(shot, outside.x(), outside.y()))
                << label;
        }
    }
}

TEST(Window, AClickInALetterboxedWindowReachesWhatIsDrawnUnderIt)
{
    Harness::Options o;
    o.profile = Profile::Win;
    o.files.push_back({QStringLiteral("select0"), QByteArray("丙級檢定題庫")});
    Harness h(o);
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "level0");
    h.stage().window()->resize(1280, 720);
    QCoreApplication::processEvents();
    auto *view = h.stage().window()->findChild<QGraphicsView *>();
    ASSERT_TRUE(view);
    DisplayObject *card = h.find(QStringLiteral("bookCard:烘焙食品"));
    ASSERT_TRUE(card);
    // The card's centre in window pixels, then in the view's own pixels.
    const QPointF inWindow =
        h.stage().contentToHost(QRectF(card->contentBounds().center(), QSizeF())).topLeft();
    const QPoint inView = view->viewport()->mapFrom(h.stage().window(), inWindow.toPoint());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, inView);
    h.advance(50);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, inView);
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level1") << "the click opened the book under it";
    EXPECT_EQ(h.app().globals().select1, QStringLiteral("烘焙食品"));
}

} // namespace
