#pragma once

#include <QStringView>

namespace vastelo {

/// Whether `text` holds `part` (case-sensitive; an empty part is in every text). The same
/// answer as QString::contains(), found by looking for the first character of `part` with
/// Qt's vectorised character search: much faster when that character is rare in the text, as
/// with the markers that the bank loaders look for in every question of a book.
inline bool containsText(QStringView text, QStringView part)
{
    if (part.isEmpty())
        return true;
    const QChar first = part.front();
    for (qsizetype i = text.indexOf(first); i >= 0 && i + part.size() <= text.size();
         i = text.indexOf(first, i + 1)) {
        if (text.sliced(i, part.size()) == part)
            return true;
    }
    return false;
}

} // namespace vastelo
