#pragma once

#include "lib/question.h"

namespace vastelo::test {

/// A single-answer question with the id `N` whose right option is `C`, for tests that drive
/// runs of plain questions rather than a bank's.
inline Question vitaminQuestion(const QString &N)
{
    Question q;
    q.N = N;
    q.Q = QStringLiteral("下列何者為脂溶性維生素？");
    q.A = QStringLiteral("維生素C");
    q.B = QStringLiteral("維生素B群");
    q.C = QStringLiteral("維生素D");
    q.D = QStringLiteral("菸鹼酸");
    q.R = QStringLiteral("C");
    return q;
}

} // namespace vastelo::test
