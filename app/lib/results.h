#pragma once

#include "lib/globals.h"

#include <QString>

namespace vastelo::results {

/// The name of the quiz set as the question screen showed it: `select2Title`, or `select2`
/// when no title was handed over. The results screen shows it and records it.
QString shownSetName(const Globals &g);

/// The results screen's title: the set's name, a space and the book.
QString resultsTitle(const QString &setName, const QString &select1);

/// The running clock's whole seconds (rounded down) for a frame-clock reading in ms, as the
/// question screen takes `quizStartTime`.
qint64 runningSeconds(double clockMs);

/// How far a bar is filled: `count` / `total`, kept within 0..1; an empty bar when `total` is
/// not above 0.
double barFill(double count, double total);

/// The star change of a run as the results screen writes it: "+" (or "-" when negative) and
/// its size: "+3", "-4", "+0".
QString starChangeText(int addStar);

/// The star count of the chapter: "12/30".
QString starCountText(int count, int countAll);

/// The star count that the results screen shows while it runs a change of `addStar` in, one
/// step at a time. Starts at the chapter's count before the quiz; each step moves one star
/// towards the final count and never past it.
class StarCountdown {
public:
    StarCountdown(int startCount, int addStar) : m_shown(startCount), m_final(startCount + addStar)
    {}

    int shown() const { return m_shown; }
    int finalCount() const { return m_final; }
    /// The number of steps that remain: |final - shown|.
    int stepsLeft() const { return m_final > m_shown ? m_final - m_shown : m_shown - m_final; }
    /// Moves the shown count one star towards the final count; nothing when it is there.
    void step();

private:
    int m_shown;
    int m_final;
};

/// The name of a statistics row: the recorded name followed by the profile's
/// `statisticsLastWord`, except for the random set "隨機試題", which is shown as it is.
QString statisticsRowName(const QString &n, const QString &statisticsLastWord);

/// The share of a statistics row: rightShare() followed by "%" ("67%").
QString shareText(int r, int w);

} // namespace vastelo::results
