#pragma once

#include "lib/question.h"

#include <QSet>
#include <QString>
#include <utility>
#include <vector>

class Store;

/// The desktop build's proofreading of a book in the chapter list: which questions raise an
/// alert, and the mute list that "不再顯示" adds to. The checks themselves are the bank rules'
/// (bank/proofreading); this module keys them by chapter and question and keeps the list.
namespace vastelo::desktopChecks {

/// The JSON list of muted question keys.
inline const QString kMuteFile = QStringLiteral("dontShowProblem.json");

/// A question's key: the chapter code, "_", the question id ("07700_1" + "07700_1_1").
QString questionKey(const QString &P, const QString &N);

/// One alert of the checks: its title is the question's key.
struct CheckAlert {
    QString key;
    QString message;
    bool operator==(const CheckAlert &) const = default;
};

/// A chapter's code and its bank list, in bank order (with the "承上題" questions).
using ChapterList = std::pair<QString, const std::vector<Question> *>;

/// Every alert for the chapters in order and each chapter's questions in order, the checks of a
/// question in their own order; muted questions raise none.
std::vector<CheckAlert> bookAlerts(const std::vector<ChapterList> &chapters,
                                   const QSet<QString> &muted);

/// The mute list as stored; empty when the file is missing (a file of another kind is kept
/// aside by the store and reads as empty).
QStringList loadMuted(Store &store);

/// Appends `key` to the mute list and saves it; a key already there is not added again.
void mute(Store &store, const QString &key);

} // namespace vastelo::desktopChecks
