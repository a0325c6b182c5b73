// Display objects: geometry, texts, pictures, and a demonstration screen saved as a screenshot.

#include "harness/harness.h"
#include "platform/widgets/button.h"
#include "platform/widgets/tableview.h"

#include <QDirIterator>
#include <QImage>
#include <gtest/gtest.h>
#include <optional>

using namespace platform;
using vastelo::test::Harness;

namespace {

TEST(Display, AnchorsScaleAndGroupsComposeInContentUnits)
{
    Harness h(Harness::emptyStage());
    auto *g = new Group(h.stage().root());
    g->setPosition(100, 50);
    auto *r = new Rect(g, 10, 20, 40, 30);
    EXPECT_EQ(r->contentBounds(), QRectF(90, 55, 40, 30));  // centred on (110, 70)
    r->setAnchor(0, 0);
    EXPECT_EQ(r->contentBounds(), QRectF(110, 70, 40, 30));
    r->setScale(2, 0.5);
    EXPECT_EQ(r->contentBounds(), QRectF(110, 70, 80, 15));
    g->setXScale(-1);  // a mirrored group
    EXPECT_EQ(r->contentBounds(), QRectF(10, 70, 80, 15));
    EXPECT_EQ(g->numChildren(), 1);
}

TEST(Display, StackingOrderAndRemovalOfWholeSubtrees)
{
    Harness h(Harness::emptyStage());
    Group *root = h.stage().root();
    auto *a = new Rect(root, 0, 0, 1, 1);
    auto *b = new Group(root);
    auto *c = new Rect(root, 0, 0, 1, 1);
    auto *inner = new Text(b, "內層", 0, 0);
    QPointer<Text> innerWatch(inner);
    a->toFront();
    EXPECT_EQ(root->children(), (QVector<DisplayObject *>{b, c, a}));
    c->toBack();
    EXPECT_EQ(root->children(), (QVector<DisplayObject *>{c, b, a}));
    root->insert(1, a);
    EXPECT_EQ(root->children(), (QVector<DisplayObject *>{c, a, b}));

    b->removeSelf();
    EXPECT_EQ(root->children(), (QVector<DisplayObject *>{c, a}));
    EXPECT_EQ(h.find("內層"), nullptr);  // gone from the stage at once
    h.advance(16);
    EXPECT_TRUE(innerWatch.isNull());  // freed with its group
}

TEST(Display, TextMeasuresAndWraps)
{
    Harness h(Harness::emptyStage());
    Group *root = h.stage().root();
    auto *one = new Text(root, "題庫", 0, 0, TextOptions{Font::Sans, 20});
    auto *two = new Text(root, "題庫題庫", 0, 0, TextOptions{Font::Sans, 20});
    EXPECT_NEAR(one->width(), 40, 1);  // CJK glyphs are one em wide
    EXPECT_NEAR(two->width(), 2 * one->width(), 0.5);
    const double lineHeight = one->height();
    EXPECT_GT(lineHeight, 20);
    EXPECT_LT(lineHeight, 32);

    auto *wrapped = new Text(root, QString(30, QChar(0x984C)), 0, 0, TextOptions{Font::Sans, 20, 200});
    EXPECT_DOUBLE_EQ(wrapped->width(), 200);
    EXPECT_NEAR(wrapped->height(), 3 * lineHeight, 1);  // 10 glyphs a line

    auto *lines = new Text(root, "A\nB", 0, 0, TextOptions{Font::Sans, 20});
    EXPECT_NEAR(lines->height(), 2 * lineHeight, 0.5);

    auto *half = new Text(root, "題庫", 0, 0, TextOptions{Font::Sans, 10.5});
    EXPECT_NEAR(half->width(), 21, 0.5);  // fractional sizes are kept

    auto *bold = new Text(root, "Abc", 0, 0, TextOptions{Font::SansBold, 20});
    auto *italic = new Text(root, "Abc", 0, 0, TextOptions{Font::TimesItalic, 20});
    EXPECT_GT(bold->width(), 0);
    EXPECT_NE(bold->width(), italic->width());
    one->setText("題庫題庫");
    EXPECT_NEAR(one->width(), two->width(), 0.01);
}

// Texts share a layout only when everything that decides it is the same: a key that left out
// one of these would draw a text with another's lines.
TEST(Display, TextsShareALayoutOnlyWhenTextFontSizeWidthAndAlignmentAgree)
{
    Harness h(Harness::emptyStage());
    Group *root = h.stage().root();
    const TextOptions base{Font::Sans, 12, 60, TextAlign::Left};
    const struct {
        const char *what;
        QString text;
        TextOptions options;
    } variants[] = {
        {"text", "丙級檢定題庫!", base},
        {"font", "丙級檢定題庫", {Font::SansBold, 12, 60, TextAlign::Left}},
        {"size", "丙級檢定題庫", {Font::Sans, 12.001, 60, TextAlign::Left}},
        {"width", "丙級檢定題庫", {Font::Sans, 12, 61, TextAlign::Left}},
        {"alignment", "丙級檢定題庫", {Font::Sans, 12, 60, TextAlign::Center}},
    };
    new Text(root, "丙級檢定題庫", 0, 0, base);
    for (const auto &v : variants) {
        const qint64 made = textLayoutsMade();
        auto *text = new Text(root, v.text, 0, 0, v.options);
        EXPECT_EQ(textLayoutsMade(), made + 1) << v.what << " differs: a layout of its own";
        new Text(root, v.text, 0, 0, v.options);
        EXPECT_EQ(textLayoutsMade(), made + 1) << v.what << ": the same look shares";
        const QSizeF shared(text->width(), text->height());
        dropTextLayouts();
        auto *fresh = new Text(root, v.text, 0, 0, v.options);
        EXPECT_EQ(QSizeF(fresh->width(), fresh->height()), shared) << v.what;
    }
}

// A text tried at several sizes (as the fitting rules do) and set back measures as at first.
TEST(Display, ATextSetBackToASizeMeasuresAsAtFirst)
{
    Harness h(Harness::emptyStage());
    auto *text = new Text(h.stage().root(), "食品檢驗分析乙級", 0, 0,
                          TextOptions{Font::Sans, 16.8, 80, TextAlign::Center});
    const QSizeF first(text->width(), text->height());
    for (double size : {16.3, 15.8, 9.6})
        text->setFontSize(size);
    EXPECT_LT(text->height(), first.height());
    text->setFontSize(16.8);
    EXPECT_EQ(QSizeF(text->width(), text->height()), first);
}

// One picture in several looks at once: each draws in its own colours, and two images of one
// look draw alike.
TEST(Display, PicturesDrawInTheirOwnTintAndGreyscale)
{
    const QString path = ":/images/level0Top.png";
    const QImage source = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(source.isNull());
    const QRgb p = source.pixel(source.width() / 2, source.height() / 2);
    ASSERT_EQ(qAlpha(p), 255) << "the test needs an opaque middle";
    auto tinted = [&](Color c) {
        return qRgb(int(qRed(p) * c.r), int(qGreen(p) * c.g), int(qBlue(p) * c.b));
    };
    auto grey = [](QRgb c) { return qRgb(qGray(c), qGray(c), qGray(c)); };
    const Color warm{1, 0.5, 0.25, 1}, cool{0.2, 0.9, 0.6, 1};
    const struct {
        const char *look;
        std::optional<Color> tint;
        bool greyscale;
        QRgb expected;
    } looks[] = {
        {"plain", std::nullopt, false, p},
        {"warm", warm, false, tinted(warm)},
        {"cool", cool, false, tinted(cool)},
        {"grey", std::nullopt, true, grey(p)},
        {"warm grey", warm, true, grey(tinted(warm))},
        {"warm again", warm, false, tinted(warm)},
    };
    Harness h(Harness::emptyStage());
    std::vector<QPointF> centres;
    double x = 20;
    for (const auto &l : looks) {
        Image *image = Image::create(h.stage().root(), path, x, 240, 30, 30);
        ASSERT_NE(image, nullptr);
        if (l.tint)
            image->setTint(*l.tint);
        image->setGreyscale(l.greyscale);
        centres.push_back(h.stage().contentToHost(QRectF(x, 240, 0, 0)).topLeft());
        x += 50;
    }
    const QImage shot = h.stage().grab();
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        const QRgb got = shot.pixel(centres[i].toPoint());
        const QRgb want = looks[i].expected;
        EXPECT_NEAR(qRed(got), qRed(want), 3) << looks[i].look;
        EXPECT_NEAR(qGreen(got), qGreen(want), 3) << looks[i].look;
        EXPECT_NEAR(qBlue(got), qBlue(want), 3) << looks[i].look;
    }
}

// Decoded pictures that no screen shows any more are kept only within a budget; one asked for
// again after it was forgotten is decoded anew, the same.
TEST(Display, PicturesThatNothingShowsAreKeptWithinABudget)
{
    Harness h(Harness::emptyStage());
    QStringList paths;
    for (QDirIterator it(":/images", {"*.png"}, QDir::Files); it.hasNext();)
        paths << it.next();
    paths.sort();
    ASSERT_GT(paths.size(), 20);
    const QString first = paths.takeFirst();
    const QImage firstPixels = QImage(first).convertToFormat(QImage::Format_ARGB32_Premultiplied);

    auto *screen = new Group(h.stage().root());
    Image::create(screen, first, 160, 240);
    qsizetype shown = 0;
    for (const QString &path : paths) {
        if (Image::create(screen, path, 160, 240))
            shown += QImage(path).sizeInBytes();
        if (shown > 2 * idlePictureBudget())
            break;
    }
    h.stage().grab(); // every picture drawn, so held by what shows it
    EXPECT_GT(decodedPictureBytes(), 2 * idlePictureBudget()) << "shown pictures are all kept";
    delete screen; // the screen goes: its pictures are idle now

    // The next picture decoded makes room: the idle ones beyond the budget go.
    const QString next = paths.last();
    Image *nextImage = Image::create(h.stage().root(), next, 160, 240);
    ASSERT_NE(nextImage, nullptr);
    EXPECT_LE(decodedPictureBytes(), idlePictureBudget() + QImage(next).sizeInBytes() * 2);

    EXPECT_NE(Image::create(h.stage().root(), first, 20, 20, 40, 40), nullptr);
    EXPECT_EQ(Image::naturalSize(first), QSizeF(firstPixels.size()));
}

TEST(Display, MissingPictureIsReportedAsMissing)
{
    Harness h(Harness::emptyStage());
    EXPECT_EQ(Image::create(h.stage().root(), ":/images/nothing-here.png", 0, 0, 10, 10), nullptr);
    EXPECT_FALSE(Image::exists(":/images/nothing-here.png"));
    EXPECT_TRUE(Image::exists(":/images/star1.png"));
    Image *img = Image::create(h.stage().root(), ":/images/star1.png", 0, 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(QSizeF(img->width(), img->height()), Image::naturalSize(":/images/star1.png"));
}

QColor pixelAt(const QImage &shot, QPointF content)
{
    return shot.pixelColor(int(content.x() * shot.width() / 320),
                           int(content.y() * shot.height() / 480));
}

// The demonstration screen: Chinese text, a tinted and a greyscale picture, rounded
// rectangles, a line and a table view, saved to the build tree.
TEST(Display, DemonstrationScreenRendersWhatItShows)
{
    Harness h(Harness::emptyStage());
    Group *root = h.stage().root();
    h.stage().setBackgroundColor({0.95, 0.95, 0.97, 1});
    auto *bar = new Rect(root, 160, 25, 320, 50);
    bar->setFillColor({89 / 255.0, 157 / 255.0, 222 / 255.0, 1});
    auto *title = new Text(root, "丙級檢定題庫", 160, 25, TextOptions{Font::SansBold, 20, 0, TextAlign::Center});
    title->setColor({1, 1, 1, 1});
    auto *card = new RoundedRect(root, 160, 110, 280, 90, 12);
    card->setFillColor({1, 1, 1, 1});
    card->setStrokeColor({0.8, 0.8, 0.85, 1});
    card->setStrokeWidth(1);
    new Text(root, "烘焙食品　食品共同1.食品安全衛生", 160, 95, TextOptions{Font::Sans, 13, 250, TextAlign::Center});
    Image *gold = Image::create(root, ":/images/star1.png", 60, 130, 30, 30);
    ASSERT_NE(gold, nullptr);
    gold->setTint({1, 0.8, 0, 1});
    Image *grey = Image::create(root, ":/images/star1.png", 100, 130, 30, 30);
    grey->setTint({1, 0.8, 0, 1});
    grey->setGreyscale(true);
    auto *line = new Line(root, 20, 170, 300, 170);
    line->setStrokeColor({0.7, 0.7, 0.7, 1});
    TableViewOptions to;
    to.scroll.left = 20;
    to.scroll.top = 180;
    to.scroll.width = 280;
    to.scroll.height = 240;
    to.onRowRender = [](TableRow &r) {
        new Text(r.view, QStringLiteral("第 %1 章　練習題").arg(r.index + 1), 140, r.height / 2,
                 TextOptions{Font::Sans, 15, 0, TextAlign::Center});
    };
    auto *tv = new TableView(root, to);
    for (int i = 0; i < 40; ++i)
        tv->insertRow(TableRow{0, 48, i % 2 ? Color{0.97, 0.97, 1, 1} : Color{1, 1, 1, 1}});
    ButtonOptions bo;
    bo.look = ButtonOptions::Look::RoundedRect;
    bo.width = 120;
    bo.height = 36;
    bo.fill = {89 / 255.0, 157 / 255.0, 222 / 255.0, 1};
    bo.label = "開始測驗";
    bo.labelColor = {1, 1, 1, 1};
    new Button(root, 160, 450, bo);

    const QString path = h.screenshot("platform-demo");
    QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(640, 960));
    EXPECT_EQ(pixelAt(shot, {5, 5}), QColor(89, 157, 222));  // the bar
    const QColor g = pixelAt(shot, {60, 132});                 // tinted star: yellow
    EXPECT_GT(g.red(), 200);
    EXPECT_LT(g.blue(), 60);
    const QColor s = pixelAt(shot, {100, 132});                // greyscale star: grey
    EXPECT_LT(std::abs(s.red() - s.blue()), 10);
    EXPECT_EQ(tv->renderedRowCount(), 5);
    // Title glyphs are drawn: white pixels inside the bar around its centre.
    int white = 0;
    for (int x = 220; x < 420; ++x)
        white += shot.pixelColor(x, 50).lightness() > 240;
    EXPECT_GT(white, 5);
}

}  // namespace
