#include "lib/results.h"

#include "lib/launchQuiz.h"
#include "lib/scoring.h"

#include <algorithm>
#include <cmath>

namespace vastelo::results {

QString shownSetName(const Globals &g)
{
    return g.select2Title.isEmpty() ? g.select2 : g.select2Title;
}

QString resultsTitle(const QString &setName, const QString &select1)
{
    return setName + QLatin1Char(' ') + select1;
}

qint64 runningSeconds(double clockMs)
{
    return qint64(std::floor(clockMs / 1000));
}

double barFill(double count, double total)
{
    if (!(total > 0))
        return 0;
    return std::clamp(count / total, 0.0, 1.0);
}

QString starChangeText(int addStar)
{
    return (addStar < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(std::abs(addStar));
}

QString starCountText(int count, int countAll)
{
    return QStringLiteral("%1/%2").arg(count).arg(countAll);
}

void StarCountdown::step()
{
    if (m_shown < m_final)
        ++m_shown;
    else if (m_shown > m_final)
        --m_shown;
}

QString statisticsRowName(const QString &n, const QString &statisticsLastWord)
{
    return n == kOverallTitle ? n : n + statisticsLastWord;
}

QString shareText(int r, int w)
{
    return QString::number(rightShare(r, w)) + QLatin1Char('%');
}

} // namespace vastelo::results
