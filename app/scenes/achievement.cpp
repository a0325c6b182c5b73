#include "scenes/achievement.h"

#include "lib/starRow.h"
#include "lib/store.h"
#include "platform/stage.h"
#include "platform/widgets/scrollview.h"
#include "scenes/extras.h"

#include <algorithm>

namespace vastelo {

using namespace platform;
namespace ach = achievements;

namespace {
const QString kSetting = QStringLiteral("setting");
constexpr double kSlot = 170; // r
constexpr double kCircleSpacing = 63;
constexpr double kCardWidth = 300;
// The reward badge: the star icon and the reward beside it, with the pill's padding.
constexpr double kBadgeStar = 12, kBadgeGap = 3, kBadgePadding = 3.5;
} // namespace

AchievementScene::AchievementScene(Context &ctx) : m_ctx(ctx) {}

void AchievementScene::willShow()
{
    Globals &g = m_ctx.g;
    g.previousPage = kSetting;
    view()->clear();
    const ach::Values v =
        ach::refresh(m_ctx.store, g.sumUsedTime, m_ctx.clock.now(), g.appStartTime);
    const double r = extras::aspect(m_ctx);

    extras::background(g, view());
    ScrollViewOptions o;
    o.top = g.topBgY0 + g.topBgY;
    o.height = std::max(0.0, 480 - g.bottomHeight - o.top);
    o.scrollHeight = kSlot * r * 3 + kSlot * r / 2;
    auto *scroll = new ScrollView(view(), o);
    scroll->setObjectName(QStringLiteral("achievementScroll"));
    const double values[] = {v.hours, v.right, v.answered};
    for (int i = 0; i < 3; ++i)
        drawCard(scroll->content(), i, values[i], kSlot * r * i);

    extras::topBarWithBack(m_ctx, *this, QStringLiteral("成就獎勵"), kSetting);
}

void AchievementScene::didShow()
{
    extras::removePrevious(*this);
}

void AchievementScene::drawCard(Group *content, int index, double value, double slotTop)
{
    const Globals &g = m_ctx.g;
    const bool dark = g.darkMode();
    const double r = extras::aspect(m_ctx);
    const ach::Row &row = ach::rows()[std::size_t(index)];
    const double height = kSlot * r * 0.88;
    const double top = slotTop + (kSlot * r - height) / 2;
    const QString tag = QStringLiteral("achievement%1").arg(index + 1);

    auto *card = new RoundedRect(content, 160, top + height / 2, kCardWidth, height, 10);
    card->setFillColor(dark ? Color::rgb255(37, 42, 58) : Color::grey(1));
    card->setStrokeColor(dark ? Color::grey(1, 0.08) : Color::grey(0, 0.08));
    card->setStrokeWidth(1);
    card->setObjectName(tag + QStringLiteral("Card"));

    // The top line: icon and title at the left, the value in the theme colour at the right.
    const double lineY = top + 20 * r;
    Image::create(content, row.icon, 28, lineY, 22, 22 * r);
    auto *title = new Text(content, row.title, 45, lineY, TextOptions{Font::SansBold, 14});
    title->setAnchor(0, 0.5);
    title->setColor(extras::textColour(g));
    auto *shown = new Text(content, ach::valueText(value, row.unit), 298, lineY,
                           TextOptions{Font::SansBold, 14, 0, TextAlign::Right});
    shown->setAnchor(1, 0.5);
    shown->setColor(extras::theme(g));
    shown->setObjectName(tag + QStringLiteral("Value"));
    auto *rule = new Line(content, 22, top + 38 * r, 298, top + 38 * r);
    rule->setStrokeColor(dark ? Color::grey(1, 0.12) : Color::grey(0, 0.1));
    rule->setStrokeWidth(1);

    const double circleY = top + height - 30 * r;
    const Color grey = dark ? Color::grey(0.4) : Color::grey(0.8);
    // The bars lie under the circles, from one circle's centre to the next.
    for (int i = 0; i + 1 < 5; ++i) {
        const double left = 160 + (i - 2) * kCircleSpacing;
        const double fill = ach::barFill(value, row.milestones[std::size_t(i)],
                                         row.milestones[std::size_t(i) + 1]);
        auto *track = new Rect(content, left, circleY, kCircleSpacing, 5 * r);
        track->setAnchor(0, 0.5);
        track->setFillColor(grey);
        auto *bar = new Rect(content, left, circleY, kCircleSpacing * fill, 5 * r);
        bar->setAnchor(0, 0.5);
        bar->setFillColor(extras::theme(g));
        bar->setVisible(fill > 0);
        bar->setObjectName(QStringLiteral("%1Bar%2").arg(tag).arg(i + 1));
    }
    const QString starPicture = StarRow::starPicture(m_ctx);
    double widestReward = 0;
    for (int reward : ach::kRewards) {
        auto *probe =
            new Text(content, QString::number(reward), 0, 0, TextOptions{Font::SansBold, 10});
        widestReward = std::max(widestReward, probe->width());
        probe->removeSelf();
    }
    const double badgeWidth = 2 * kBadgePadding + kBadgeStar + kBadgeGap + widestReward;
    for (int i = 0; i < 5; ++i) {
        const double x = 160 + (i - 2) * kCircleSpacing;
        const double milestone = row.milestones[std::size_t(i)];
        const bool reached = value >= milestone;
        const double faint = reached ? 1 : 0.45;
        if (Image *circle = Image::create(content, QStringLiteral(":/images/circle.png"), x,
                                          circleY, 25, 25 * r)) {
            circle->setTint(reached ? extras::theme(g) : grey);
            circle->setObjectName(
                QStringLiteral("%1Circle%2%3").arg(tag).arg(i + 1).arg(reached ? "Reached" : ""));
        }
        auto *number = new Text(content, formatNumber(milestone), x, circleY,
                                TextOptions{Font::Sans, 13.3, 0, TextAlign::Center});
        number->setFontSize(ach::fitMilestoneLabel(
            [number](double s) {
                number->setFontSize(s);
                return number->width();
            },
            25 * 0.79));
        number->setColor(Color::grey(1, reached ? 1 : 0.85));

        // The reward badge above the circle: the star icon and the stars it gives, in a pill
        // sized from the widest reward, so that the pills of a row match and the ones at the
        // row's ends keep clear of the card's edge.
        const double badgeY = circleY - 34 * r;
        auto *pill = new RoundedRect(content, x, badgeY, badgeWidth, 18 * r, 9 * r);
        pill->setFillColor(dark ? Color::grey(1, 0.08 * faint) : Color::grey(0, 0.05));
        pill->setObjectName(QStringLiteral("%1Badge%2").arg(tag).arg(i + 1));
        const double contentLeft = x - badgeWidth / 2 + kBadgePadding;
        if (Image *star = Image::create(content, starPicture, contentLeft + kBadgeStar / 2, badgeY,
                                        kBadgeStar, kBadgeStar * r)) {
            star->setGreyscale(!reached);
            star->setAlpha(faint);
        }
        auto *reward = new Text(content, QString::number(ach::kRewards[std::size_t(i)]),
                                contentLeft + kBadgeStar + kBadgeGap + widestReward / 2, badgeY,
                                TextOptions{Font::SansBold, 10, 0, TextAlign::Center});
        reward->setColor(extras::textColour(g, faint));
    }
}

} // namespace vastelo
