#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <vector>

class Store;

namespace vastelo {

/// The share of right answers in per cent, rounded up to a whole number:
/// ceil(100 * right / (right + wrong + 0.001)). Nothing answered gives 0, and any share
/// above 99 per cent gives 100. The results screen shows it as the score, the statistics
/// rows as the share of a recorded result.
int rightShare(int rightNum, int wrongNum);

/// The word of praise for a score: "太棒了！" for 100, "不錯喔！" for 85 to 99,
/// "繼續加油！" otherwise.
QString praise(int score);

/// The time taken as minutes, ":" and two-digit seconds ("0:07", "12:30", "75:02"), from the
/// running clock's whole seconds now and at the start of the run. A start after `now` gives
/// "0:00".
QString timeTakenText(qint64 nowSeconds, qint64 quizStartTime);

/// A local date and time as the statistics record it: "2024-03-05 09:07" (24-hour clock).
QString statisticsTimeText(const QDateTime &local);

/// The key of a book in "statistics.json": category, "_" and book.
QString statisticsKey(const QString &select0, const QString &select1);

/// One recorded result of "statistics.json".
struct StatisticsResult {
    QString n; ///< chapter or quiz name
    int w = 0; ///< wrong answers
    int r = 0; ///< right answers
    QString t; ///< local date and time, as statisticsTimeText() writes it

    /// Reads a result, checking each field's type; a field of the wrong type reads as empty.
    static StatisticsResult fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    bool operator==(const StatisticsResult &) const = default;
};

/// The most results kept per book.
inline constexpr int kStatisticsKept = 30;

/// Records a finished quiz in "statistics.json" under the book's key: the new result first,
/// results beyond the 30th dropped from the end, other books untouched. Nothing is recorded
/// when nothing was answered (`rightNum` + `wrongNum` is 0); returns whether it recorded.
/// A file that holds no object, or a book entry that is no list, starts afresh.
bool recordResult(Store &store, const QString &select0, const QString &select1,
                  const QString &select2, int rightNum, int wrongNum, const QDateTime &now);

/// The results recorded for the book, newest first; empty when there are none. Entries that
/// are no objects are skipped.
std::vector<StatisticsResult> loadResults(Store &store, const QString &select0,
                                          const QString &select1);

/// Removes the book's results from "statistics.json" and saves it; other books keep theirs.
void clearResults(Store &store, const QString &select0, const QString &select1);

} // namespace vastelo
