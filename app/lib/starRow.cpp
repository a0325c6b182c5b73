#include "lib/starRow.h"

#include "lib/saveProgress.h"
#include "lib/store.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/stage.h"

#include <cmath>

namespace vastelo {

using namespace platform;

namespace {

constexpr double kStarSize = 17.5;
constexpr double kStarLeft = 5;
constexpr double kStarStep = 18.5;
constexpr double kGrowScale = 1.3;
constexpr double kGrowMs = 500;
/// The first star style is drawn white so that it can be shown in the star gold.
const QString kFirstStar = QStringLiteral(":/images/star1.png");
const Color kStarGold = Color::rgb255(255, 196, 38);

Image *star(Group *row, const QString &picture, double x, double y, double r)
{
    Image *img = Image::create(row, picture, x, y, kStarSize, kStarSize * r);
    if (img && picture == kFirstStar)
        img->setTint(kStarGold);
    return img;
}

} // namespace

QString StarRow::starPicture(Context &ctx)
{
    const std::optional<double> type = ctx.store.readKeyNumber(QStringLiteral("starType"));
    if (type && *type >= 0 && *type == std::floor(*type)) {
        const QString path = QStringLiteral(":/images/star%1.png").arg(2 * qint64(*type) + 1);
        if (Image::exists(path))
            return path;
    }
    return kFirstStar;
}

int StarRow::add(Context &ctx, const QString &N, std::optional<double> change, Group *group,
                 double y)
{
    const saveProgress::StarRow stars = saveProgress::add(ctx.store, N, change);
    if (m_row)
        m_row->removeSelf();
    auto *row = new Group(group);
    row->setObjectName(QStringLiteral("starRow"));
    m_row = row;
    const double r = ctx.stage.metrics().aspectFactor;
    const QString picture = starPicture(ctx);
    for (int i = 0; i < saveProgress::kMaxStars; ++i) {
        if (Image *grey = star(row, picture, kStarLeft + kStarSize / 2 + i * kStarStep, y, r)) {
            grey->setGreyscale(true);
            grey->setAlpha(0.45);
        }
    }
    for (int i = 0; i < stars.stars; ++i) {
        Image *gold = star(row, picture, kStarLeft + kStarSize / 2 + i * kStarStep, y, r);
        if (!gold)
            continue;
        gold->setObjectName(QStringLiteral("earnedStar"));
        if (stars.grow) {
            gold->setScale(kGrowScale, kGrowScale);
            TransitionParams p;
            p.xScale = 1;
            p.yScale = 1;
            p.time = kGrowMs;
            ctx.clock.transition(gold, p);
        }
    }
    return stars.change;
}

} // namespace vastelo
