#pragma once

#include "lib/globals.h"

#include <QString>
#include <utility>
#include <vector>

class Store;

namespace vastelo {

/// Renames the question ids of a book whose chapters were re-cut, in every file of the
/// documents directory that is keyed by them, so that a user's stars, hearts, notes, own
/// explanations, downloaded corrections, muted checks and an unfinished quiz stay on the same
/// questions.
///
/// A renaming maps each old id to a new one that no question of the book ever had before:
/// the new ids are disjoint from the old, so applying a renaming again, or to a file that
/// already holds new ids, changes nothing and can never chain one rename onto another.
namespace bankMigration {

/// One re-cut book: its category and title, the key file that marks the renaming done, and
/// old id -> new id for every question that existed before.
struct Renaming {
    QString category, book, marker;
    std::vector<std::pair<QString, QString>> ids;
};

/// The renamings of the embedded banks, oldest first.
const std::vector<Renaming> &renamings();

/// What a renaming changed.
struct Result {
    QStringList files; ///< the files rewritten, in the order they were written
};

/// Applies `renaming` to the documents in `store` as one store action: every file or none
/// is rewritten, and the marker is set with them. `ccc` is the category table, for the star
/// summary of the book, which is recomputed when it exists and stars were renamed (the only
/// case that reads the banks). An entry already under the new id wins over one still under
/// the old id. A file that holds no old id is not written. The remembered chapter row of
/// the book and a desktop resume in it hold no ids: they are moved to the new chapters, or
/// dropped, only when some file held old ids, so that a folder that already holds new ids
/// and lost its marker keeps them.
Result apply(Store &store, const Renaming &renaming, const std::vector<CategoryRecord> &ccc);

/// At start, before any screen reads a file: applies every renaming whose marker is not set.
/// A start with nothing left to do reads one key file per renaming and writes nothing.
void run(Store &store, const std::vector<CategoryRecord> &ccc);

} // namespace bankMigration
} // namespace vastelo
