#pragma once

#include <QString>
#include <array>
#include <functional>

class Store;

namespace vastelo::achievements {

/// One card of the achievements screen: a lifetime counter against five milestones.
struct Row {
    QString title;
    QString icon; ///< picture path
    QString unit;
    std::array<double, 5> milestones;
};

/// The three cards in order: time of use (hours), right answers, answers.
const std::array<Row, 3> &rows();

/// Stars for the milestones by their position in a row, the same in every row.
inline constexpr std::array<int, 5> kRewards{20, 40, 60, 80, 100};

/// Hours of use for `ms` milliseconds, cut to a tenth: floor(ms / 360000) / 10.
double hoursOfUse(double ms);

/// The value of a card as shown: the number, a space and the unit ("3.9 小時", "2 小時",
/// "120 題"); a whole number shows without decimals.
QString valueText(double value, const QString &unit);

/// The stars that `value` earns in a row with `milestones`: the rewards of every milestone the
/// value has reached (is at least).
int rowAward(double value, const std::array<double, 5> &milestones);

/// The three values shown by the cards.
struct Values {
    double hours = 0, right = 0, answered = 0;
};
/// The stars of all three rows together; 900 when every milestone is reached.
int award(const Values &values);

/// How much of the bar between milestones `left` and `right` is filled, 0 to 1: wholly when
/// `value` reached `right`, nothing below `left`, in proportion between.
double barFill(double value, double left, double right);

/// The total time of use in ms: the start-up value of `sumUsedTime` (text; not a number counts
/// as 0) plus the time since start, both on the platform's frame clock.
double usedTimeMs(const QString &sumUsedTimeAtStart, double now, double startTime);

/// Builds the screen's figures and stores them, as the screen does each time it is built:
/// writes the current total of use to `sumUsedTime` and the award to `rewardStarNum`
/// (replacing, never adding to, the earlier award). Returns the values.
Values refresh(Store &store, const QString &sumUsedTimeAtStart, double now, double startTime);

/// The size of a milestone number in its circle: from 13.3, 0.3 less, at most 20 times, while
/// `widthAt(size)` is wider than `limit`.
double fitMilestoneLabel(const std::function<double(double)> &widthAt, double limit);

} // namespace vastelo::achievements
