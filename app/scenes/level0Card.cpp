#include "scenes/level0Card.h"

#include "lib/bookList.h"

namespace vastelo {

using namespace platform;

namespace {
constexpr double kCardWidth = 292.04;
constexpr double kCornerRadius = 12;
constexpr double kCentreX = 160;
constexpr double kTitleWrap = 200;
constexpr double kSubtitleWrap = 240;
constexpr double kTrackLength = 239;
constexpr double kTrackLeft = 28;
constexpr double kTrackHeight = 5;
constexpr double kPercentSize = 9.92;
constexpr double kBorderWidth = 2.2;
// The shadow picture is drawn this much larger than the card (its canvas has the margin).
constexpr double kShadowMarginX = 12, kShadowMarginY = 12;

const Color kDarkCard = Color::rgb255(38, 44, 62);
const Color kDarkTrack = Color::rgb255(58, 66, 88);
const Color kLightTrack = Color::rgb255(228, 232, 239);
} // namespace

Color pressedCardColor(const Globals &g)
{
    return {g.rgb1, g.rgb2, g.rgb3, g.darkMode() ? 0.35 : 0.22};
}

Color restingCardColor()
{
    return {1, 1, 1, 0};
}

RoundedRect *drawBookCard(const Globals &g, Group *parent, const BookCardSpec &spec)
{
    const bool dark = g.darkMode();
    const double h = spec.height, r = spec.aspect, cy = spec.centreY;
    const double top = cy - h / 2;
    const QString &title = spec.book.C;

    if (Image *shadow =
            Image::create(parent, QStringLiteral(":/images/settingRect2.png"), kCentreX,
                          cy + 1.5 * r, kCardWidth + kShadowMarginX, h + kShadowMarginY * r))
        shadow->setAlpha(dark ? 0.9 : 1);
    auto *card = new RoundedRect(parent, kCentreX, cy, kCardWidth, h, kCornerRadius);
    card->setFillColor(dark ? kDarkCard : Color::grey(1));

    if (spec.lastOpened) {
        auto *border = new RoundedRect(parent, kCentreX, cy, kCardWidth - kBorderWidth,
                                       h - kBorderWidth, kCornerRadius - kBorderWidth / 2);
        border->setFillColor({0, 0, 0, 0});
        border->setStrokeColor(bookList::lightShade({g.rgb1, g.rgb2, g.rgb3, 1}));
        border->setStrokeWidth(kBorderWidth);
        border->setObjectName(QStringLiteral("lastOpenedBorder:") + title);
    }

    // Title with its faint drop shadow, a little higher when a subtitle follows.
    const bool hasSubtitle = !spec.book.subtitle.isEmpty();
    const double titleY = top + (hasSubtitle ? 0.27 : 0.34) * h;
    const TextOptions titleOptions{Font::Sans, g.rowLabelSize * 1.05, kTitleWrap,
                                   TextAlign::Center};
    auto *titleShadow = new Text(parent, title, kCentreX + 0.6, titleY + 0.8 * r, titleOptions);
    titleShadow->setColor(dark ? Color::grey(0, 0.45) : Color::grey(0, 0.12));
    auto *titleText = new Text(parent, title, kCentreX, titleY, titleOptions);
    titleText->setColor(dark ? Color::grey(0.94) : Color::rgb255(44, 50, 64));
    const double titleSize = bookList::fitBookTitle(g.rowLabelSize * 1.05, h, [&](double s) {
        titleText->setFontSize(s);
        return titleText->height();
    });
    titleText->setFontSize(titleSize);
    titleShadow->setFontSize(titleSize);

    if (hasSubtitle) {
        auto *sub = new Text(parent, spec.book.subtitle, kCentreX, 0,
                             TextOptions{Font::Sans, 9.6, kSubtitleWrap, TextAlign::Center});
        sub->setColor(dark ? Color::grey(0.75) : Color::grey(0.45));
        sub->setFontSize(bookList::fitBookSubtitle(h, [&](double s) {
            sub->setFontSize(s);
            return sub->height();
        }));
        sub->setAnchorY(0);
        sub->setY(titleY + titleText->height() / 2 + 1 * r);
    }

    if (spec.showCode) {
        auto *code = new Text(parent, spec.book.P, kCentreX + kCardWidth / 2 - 10, top + 9 * r,
                              TextOptions{Font::Sans, 7, 0, TextAlign::Right});
        code->setAnchor(1, 0.5);
        code->setColor(dark ? Color::grey(1, 0.45) : Color::grey(0, 0.35));
    }

    // Progress: the track, its fill from the left end, the percentage at the right end.
    const double trackY = top + 0.76 * h;
    auto *track =
        new RoundedRect(parent, kTrackLeft, trackY, kTrackLength, kTrackHeight, kTrackHeight / 2);
    track->setAnchor(0, 0.5);
    track->setFillColor(dark ? kDarkTrack : kLightTrack);
    const double fillLength = bookList::progressFillLength(spec.percent);
    if (fillLength > 0) {
        auto *fill = new RoundedRect(parent, kTrackLeft, trackY, fillLength, kTrackHeight,
                                     kTrackHeight / 2);
        fill->setAnchor(0, 0.5);
        fill->setFillColor(bookList::progressFillColor(g.rgb1, g.rgb2, g.rgb3, dark));
        fill->setObjectName(QStringLiteral("progressFill:") + title);
    }
    auto *percent =
        new Text(parent, bookList::percentText(spec.percent), kTrackLeft + kTrackLength + 5,
                 trackY, TextOptions{Font::Sans, kPercentSize, 0, TextAlign::Left});
    percent->setAnchor(0, 0.5);
    percent->setColor(dark ? Color::grey(0.78) : Color::grey(0.42));
    percent->setObjectName(QStringLiteral("percent:") + title);

    // The touch target lies above every other part of the card.
    auto *target = new RoundedRect(parent, kCentreX, cy, kCardWidth, h, kCornerRadius);
    target->setFillColor(restingCardColor());
    target->setHitTestable(true);
    target->setObjectName(QStringLiteral("bookCard:") + title);
    return target;
}

} // namespace vastelo
