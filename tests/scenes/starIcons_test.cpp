// The 21 star icons: every style exists at the name the screens load ("images/star" +
// (2 x starType + 1) + ".png"), all at the same natural size so that they line up in a row,
// and a screenshot showing each one as the question screen's star row draws it (earned in
// colour, the first style tinted gold; not yet earned in grey and faint), on light and dark.

#include "harness/harness.h"
#include "lib/chapterList.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace platform;
using vastelo::test::Harness;

namespace {

constexpr int kStyles = 21;
const Color kStarGold = Color::rgb255(255, 196, 38);

QString iconName(int style)  // style = starType, 0 .. 20
{
    return QStringLiteral(":/images/star%1.png").arg(2 * style + 1);
}

TEST(StarIcons, EveryStyleExistsAtTheNameTheScreensLoad)
{
    Harness h(Harness::emptyStage());
    const QSizeF first = Image::naturalSize(iconName(0));
    ASSERT_TRUE(first.isValid());
    for (int style = 0; style < kStyles; ++style) {
        const QString name = iconName(style);
        EXPECT_EQ(vastelo::chapterList::starPicture(double(style)), name);
        Image *img = Image::create(h.stage().root(), name, 20, 20, 20, 20);
        EXPECT_NE(img, nullptr) << name.toStdString();
        EXPECT_EQ(Image::naturalSize(name), first) << name.toStdString();
    }
    // The record panels' empty star.
    EXPECT_NE(Image::create(h.stage().root(), QStringLiteral(":/images/star2.png"), 20, 20, 20, 20),
              nullptr);
}

TEST(StarIcons, ScreenshotOfAllStyles)
{
    Harness h(Harness::emptyStage());
    Group *root = h.stage().root();
    h.stage().setBackgroundColor({0.95, 0.95, 0.97, 1});
    auto *dark = new Rect(root, 160, 360, 320, 240);
    dark->setFillColor({0.17, 0.18, 0.21, 1});

    // Three columns of seven styles in each half: a large icon, then a star row of two
    // earned and one not yet earned star at the star row's size (17.5).
    for (int half = 0; half < 2; ++half) {
        for (int style = 0; style < kStyles; ++style) {
            const QString name = iconName(style);
            const int col = style / 7, row = style % 7;
            const double x = 14 + col * 106, y = half * 240 + 22 + row * 32;
            Image *big = Image::create(root, name, x + 12, y, 28, 28);
            ASSERT_NE(big, nullptr) << name.toStdString();
            if (style == 0)
                big->setTint(kStarGold);
            for (int i = 0; i < 3; ++i) {
                Image *s = Image::create(root, name, x + 40 + i * 18.5, y, 17.5, 17.5);
                ASSERT_NE(s, nullptr);
                if (style == 0)
                    s->setTint(kStarGold);
                if (i == 2) {
                    s->setGreyscale(true);
                    s->setAlpha(0.45);
                }
            }
        }
    }
    const QString path = h.screenshot(QStringLiteral("star-icons"));
    EXPECT_FALSE(QImage(path).isNull());
}

}  // namespace
