#pragma once

#include "lib/question.h"

#include <QJsonObject>
#include <QString>
#include <vector>

class Store;

namespace vastelo::savePastExam {

/// The heart store "pastExam.json": question id -> 1 for a question with a heart; a question
/// without a heart has no key.
inline const QString kFileName = QStringLiteral("pastExam.json");

/// Whether a table's value is a heart: the number 1.
bool isHeart(const QJsonValue &value);
/// Whether `N` carries a heart in a loaded table: its value is the number 1.
bool hasHeart(const QJsonObject &table, const QString &N);

/// A tap on the heart toggle of `N`: loads the file again, sets the key to 1 when it has none
/// and removes it when it has one, and saves the file. Returns whether a key is set afterwards.
bool toggle(Store &store, const QString &N);

/// Gives `N` a heart without the toggle (a wrong answer under `autoSaveWrong`): loads the
/// file, sets the key to 1 and saves it.
void setHeart(Store &store, const QString &N);

/// How many of `questions` carry a heart (one per list element).
int countHearts(const QJsonObject &table, const std::vector<Question> &questions);

} // namespace vastelo::savePastExam
