// The question override map: question id -> the fields that replace the question's own. The
// app applies it to the banks (Question::applyOverride, then drops questions whose R is "#");
// `diff` finds the map that turns one version of a bank into the next.
#pragma once

#include "bank/question.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace vastelo::overrides {

/// The fields an override entry may carry, in the order an entry writes them.
const QStringList &fields();

/// The records of one bank with the key that prefixes the ids of an entrance-exam paper
/// (empty for trade and common banks).
struct BankRecords {
    QString name; ///< the file name, for messages
    QJsonArray records;
    QString paperKey;
};

struct Diff {
    QJsonObject map;      ///< id -> changed fields; {"R": "#"} for a removed question
    QStringList problems; ///< changes the map cannot carry, each naming the file and question
};

/// The override map that turns `before` into `after`: for each question of `before`, the
/// fields whose text differs in `after`, and "#" as R for a question `after` no longer has.
/// An override can neither add, move nor reorder questions, drop a field, or change fields
/// other than fields(); such changes are problems, and so is an R the content server would
/// refuse. When `problems` is empty, applying `map` to `before` gives `after` exactly.
Diff diff(const BankRecords &before, const BankRecords &after);

/// The questions of `bank` as the app forms them after the corrections in `map`: each entry
/// applied to the question with its id, and every question whose R is then "#" left out.
std::vector<Question> applyMap(const BankRecords &bank, const QJsonObject &map);

/// Whether two records hold the same content as the app reads it (a number and its decimal
/// text are the same).
bool sameRecord(const Question &a, const Question &b);

} // namespace vastelo::overrides
