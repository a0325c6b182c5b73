// The artwork as the app shows it: the pictures are rendered from our SVG sources at build
// time by a renderer that knows only a subset of SVG, so what the source says and what the
// screen shows can differ. These tests look at the rendered pictures and at the sources.

#include "harness/harness.h"
#include "lib/alert.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainterPath>
#include <gtest/gtest.h>

using vastelo::test::Harness;

namespace {

// The renderer silently drops these elements and attributes, drawing the content they were
// meant to clip, mask or fill as if they were absent.
const char *const kIgnoredFeatures[] = {
    "<clipPath", "clip-path", "<mask", "mask=", "<pattern", "<filter", "filter="};

TEST(Artwork, SourcesUseOnlyWhatTheRendererDraws)
{
    const QString art = QStringLiteral(VASTELO_SOURCE_DIR "/resources/art");
    QDirIterator it(art, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    int sources = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray text = file.readAll();
        ++sources;
        for (const char *feature : kIgnoredFeatures)
            EXPECT_FALSE(text.contains(feature))
                << file.fileName().toStdString() << " uses " << feature;
    }
    EXPECT_GT(sources, 50);
}

// The card back of the memory game is a rounded card with a lattice on it and a shadow under
// it; nothing of the lattice may show beyond the card, where the next card or the background
// is seen.
TEST(Artwork, CardBackDrawsNothingOutsideTheCard)
{
    Harness h(Harness::emptyStage());
    const QImage img =
        QImage(QStringLiteral(":/images/memory/blue1.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(img.isNull());
    const double scale = img.width() / 52.0; // the source is 52 x 52 units
    QPainterPath card;
    card.addRoundedRect(QRectF(2, 4, 48, 44), 6, 6);
    QPainterPath shadow;
    shadow.addRoundedRect(QRectF(2, 5, 48, 44), 6, 6);
    const QPainterPath body = card.united(shadow);
    int outside = 0, stray = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Pixels at most one pixel from the body's edge carry its antialiasing; judge
            // the rest.
            const QRectF near((x - 1) / scale, (y - 1) / scale, 3 / scale, 3 / scale);
            if (body.intersects(near))
                continue;
            ++outside;
            if (qAlpha(img.pixel(x, y)) != 0)
                ++stray;
        }
    }
    EXPECT_GT(outside, img.width() * 2);
    EXPECT_EQ(stray, 0) << "of " << outside << " pixels outside the card";
}

// Dialogs and record panels lay out on the box inside the picture "lib/alert/alertRect.png",
// whose shadow lies around it: the box that alertBoxBody gives is the opaque part of the
// rendered picture.
TEST(Artwork, AlertBoxBodyIsTheOpaquePartOfThePicture)
{
    Harness h(Harness::emptyStage());
    const QImage img =
        QImage(QStringLiteral(":/lib/alert/alertRect.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(img.isNull());
    // The opaque part's extent along the middle row and the middle column.
    const int midY = img.height() / 2, midX = img.width() / 2;
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = 0; x < img.width(); ++x) {
        if (qAlpha(img.pixel(x, midY)) == 255) {
            right = x + 1;
            if (left < 0)
                left = x;
        }
    }
    for (int y = 0; y < img.height(); ++y) {
        if (qAlpha(img.pixel(midX, y)) == 255) {
            bottom = y + 1;
            if (top < 0)
                top = y;
        }
    }
    const QRectF body = vastelo::alertBoxBody(QRectF(0, 0, img.width(), img.height()));
    const double pixel = img.width() / 296.0; // pixels per unit of the source
    EXPECT_NEAR(body.left(), left, pixel);
    EXPECT_NEAR(body.right(), right, pixel);
    EXPECT_NEAR(body.top(), top, pixel);
    EXPECT_NEAR(body.bottom(), bottom, pixel);
    EXPECT_GT(img.height() - body.bottom(), body.top()) << "the shadow is wider below";
}

} // namespace
