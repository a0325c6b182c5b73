#pragma once

#include "lib/question.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

class Store;

namespace vastelo {

/// Helpers for the per-question tables, JSON objects keyed by question id `N` that live in the
/// documents directory (stars, hearts, notes).
namespace questionTable {

/// The object in `fileName`; an empty object when the file is missing or holds anything but
/// an object. Never writes.
QJsonObject load(Store &store, const QString &fileName);
/// Removes the keys of `questions` from the table in `fileName` and saves it (an empty object
/// when the file was missing): the resets of the chapter's record panels.
void removeQuestions(Store &store, const QString &fileName,
                     const std::vector<Question> &questions);

} // namespace questionTable

/// The star store "saveProgress.json": question id -> 1, 2 or 3 stars; a question without
/// stars has no key. A right answer adds a star up to three, a wrong one takes them all.
namespace saveProgress {

inline const QString kFileName = QStringLiteral("saveProgress.json");
inline constexpr int kMaxStars = 3;

/// What the star row of a question shows after `add`.
struct StarRow {
    int change = 0;    ///< by how much the question's stars changed: 1, 0 or minus those taken
    int stars = 0;     ///< the stars the question holds now, 0 to 3
    bool grow = false; ///< the coloured stars are drawn large and shrink (a positive change)
};

/// Stars of `N` in a loaded table: 0 without an entry (and for an entry that is no number).
int starsOf(const QJsonObject &table, const QString &N);

/// The rule of one answer, on a loaded table. `change` is +1 for a right answer or "記得" and
/// -1 for a wrong one or "不記得"; 0 changes nothing. Without stars a positive change gives
/// one star (result 1) and a negative one nothing (0); with stars below three a positive
/// change adds itself to them (result 1), at three nothing (0); with stars a negative change
/// removes the key and the result is minus the stars it held.
int applyChange(QJsonObject &table, const QString &N, double change);

/// `add` of the star store without the drawing: loads "saveProgress.json", and when `change`
/// is a number other than 0 applies it and saves the file, also when nothing changed. With
/// change 0 or none the file is neither changed nor written.
StarRow add(Store &store, const QString &N, std::optional<double> change);

/// The star-limit rule that the quiz launch filters by and the stars panel counts by:
/// limit 0 holds for a question without an entry, limit 1 or 2 for one whose stars do not
/// exceed the limit (no entry counting 0).
bool withinStarLimit(const QJsonObject &table, const QString &N, int limit);

/// The stars a table's value stands for: a whole number as it is, 0 for anything else.
int starsOfValue(const QJsonValue &value);
/// Sum of the stars of `questions` (one term per list element).
int sumStars(const QJsonObject &table, const std::vector<Question> &questions);
/// The stars that `questions` can earn: three per question.
int maxStars(const std::vector<Question> &questions);
/// How many of `questions` withinStarLimit() keeps: the stars panel's choice counts.
int countWithinStarLimit(const QJsonObject &table, const std::vector<Question> &questions,
                         int limit);

} // namespace saveProgress
} // namespace vastelo
