// The tour: the real app walking its main screens by itself, light then dark, one screenshot
// per step, each of them a different screen.

#include "shell/tour.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vastelo;

namespace {

/// The mean grey level of an image, 0 (black) to 1 (white).
double meanGrey(const QImage &image)
{
    // Shrinking to 32 x 48 keeps the 2:3 shape and leaves 1536 sampled pixels, plenty for a rough
    // mean. The image must not be null, or the division below has a zero divisor.
    const QImage small = image.scaled(32, 48).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            sum += qGray(small.pixel(x, y)) / 255.0;
    return sum / (small.width() * small.height());
}

TEST(Tour, WalksEveryStepLightThenDarkWithOneDifferentScreenshotEach)
{
    QTemporaryDir dir;
    TourOptions o;
    o.screenshotsDir = dir.filePath("shots");
    const TourResult result = runTour(o);
    ASSERT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();

    // The order counts: a step's position gives the number in its file name.
    const char *steps[] = {"category-menu", "book-list",    "chapter-list",      "question",
                           "right-answer",  "wrong-answer", "explanation",       "results",
                           "statistics",    "hearts-panel", "chapter-list-after"};
    const int perMode = int(std::size(steps));
    // Stops the test on a wrong count, because the loops below index by position.
    ASSERT_EQ(result.saved.size(), 2 * perMode);
    std::vector<QImage> images;
    for (int i = 0; i < result.saved.size(); ++i) {
        // Numbers run on through both modes: index 0 gives 01-light-category-menu.png, index 11
        // gives 12-dark-category-menu.png.
        const QString expected = QStringLiteral("%1-%2-%3.png")
                                     .arg(i + 1, 2, 10, QLatin1Char('0'))
                                     .arg(i < perMode ? "light" : "dark")
                                     .arg(steps[i % perMode]);
        EXPECT_EQ(QFileInfo(result.saved[i]).fileName(), expected);
        const QImage image(result.saved[i]);
        ASSERT_FALSE(image.isNull()) << result.saved[i].toStdString();
        EXPECT_EQ(image.size(), QSize(640, 960)) << expected.toStdString();
        // Kept in saved order, so a step's dark image lies perMode places after its light one.
        images.push_back(image);
    }
    // Compares each pair once, 231 for 22 images, across the modes too.
    for (std::size_t a = 0; a < images.size(); ++a)
        for (std::size_t b = a + 1; b < images.size(); ++b)
            EXPECT_NE(images[a], images[b])
                << "the same screen twice: " << result.saved[int(a)].toStdString() << " and "
                << result.saved[int(b)].toStdString();
    // The same step in dark mode is darker than in light mode.
    for (int i = 0; i < perMode; ++i)
        EXPECT_LT(meanGrey(images[std::size_t(perMode + i)]) + 0.2,
                  meanGrey(images[std::size_t(i)]))
            << steps[i];
}

TEST(Tour, StopsAndSaysWhyWhenItCannotWriteItsScreenshots)
{
    QTemporaryDir dir;
    // A plain file stands where a folder is needed, so file/shots can't be created whatever rights
    // the user has.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TourOptions o;
    o.screenshotsDir = dir.filePath("file/shots");
    const TourResult result = runTour(o);
    EXPECT_TRUE(result.saved.isEmpty());
    // The tour reports the problem in its result, with nothing saved.
    EXPECT_FALSE(result.failure.isEmpty());
}

} // namespace
