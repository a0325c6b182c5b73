/*
 * Turns lifetime counters into card values, stars and bar fills. refresh() drives the flow: it
 * reads two counters from the Store, derives the time of use from the clock, and stores that time
 * and the stars from award(). The order of rows() ties each value to its milestones.
 */
#include "lib/achievements.h"

#include "lib/store.h"

#include <cmath>

namespace vastelo::achievements {

const std::array<Row, 3> &rows()
{
    static const std::array<Row, 3> table{{
        {QStringLiteral("使用時間"),
         QStringLiteral(":/images/achievement1.png"),
         QStringLiteral("小時"),
         {1, 2, 5, 10, 20}},
        {QStringLiteral("答對題數"),
         QStringLiteral(":/images/achievement2.png"),
         QStringLiteral("題"),
         {100, 250, 500, 1000, 2000}},
        {QStringLiteral("作答題數"),
         QStringLiteral(":/images/achievement3.png"),
         QStringLiteral("題"),
         {200, 500, 1000, 2000, 4000}},
    }};
    return table;
}

double hoursOfUse(double ms)
{
    // 360000 ms is a tenth of an hour, so flooring before dividing by 10 keeps one decimal:
    // 14300000 ms gives 39.7, then 39, then 3.9.
    return std::floor(std::max(0.0, ms) / 360000) / 10;
}

QString valueText(double value, const QString &unit)
{
    return formatNumber(value) + QLatin1Char(' ') + unit;
}

int rowAward(double value, const std::array<double, 5> &milestones)
{
    int stars = 0;
    for (std::size_t i = 0; i < milestones.size(); ++i) {
        if (value >= milestones[i])
            stars += kRewards[i];
    }
    return stars;
}

int award(const Values &v)
{
    const auto &r = rows();
    return rowAward(v.hours, r[0].milestones) + rowAward(v.right, r[1].milestones) +
           rowAward(v.answered, r[2].milestones);
}

double barFill(double value, double left, double right)
{
    if (value >= right)
        return 1;
    // The second test keeps a zero or negative span out of the division below.
    if (value <= left || right <= left)
        return 0;
    return (value - left) / (right - left);
}

double usedTimeMs(const QString &sumUsedTimeAtStart, double now, double startTime)
{
    return parseNumber(sumUsedTimeAtStart).value_or(0) + std::floor(now - startTime);
}

Values refresh(Store &store, const QString &sumUsedTimeAtStart, double now, double startTime)
{
    Values v;
    v.right = store.readKeyNumber(QStringLiteral("sumRightNum")).value_or(0);
    v.answered = store.readKeyNumber(QStringLiteral("sumAllNum")).value_or(0);
    // Counts from the start-up text, not the stored total, so repeated calls do not add the same
    // time twice.
    const double used = usedTimeMs(sumUsedTimeAtStart, now, startTime);
    store.writeKeyFile(QStringLiteral("sumUsedTime"), used);
    v.hours = hoursOfUse(used);
    store.writeKeyFile(QStringLiteral("rewardStarNum"), double(award(v)));
    return v;
}

double fitMilestoneLabel(const std::function<double(double)> &widthAt, double limit)
{
    double size = 13.3;
    for (int i = 0; i < 20 && widthAt(size) > limit; ++i)
        size -= 0.3;
    // After 20 steps the size is about 7.3, returned even if still too wide.
    return size;
}

} // namespace vastelo::achievements
