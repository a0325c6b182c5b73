/*
 * Fits an explanation to a shuffled option order, by renaming the letters in parentheses and by
 * sorting the option lines. reorderOptionLines() looks for display letters, so it needs text that
 * rewriteOptionLetters() has already been through.
 */
#include "bank/optionLines.h"

namespace vastelo {

namespace {

QString inParentheses(QChar letter)
{
    return QLatin1Char('(') + letter + QLatin1Char(')');
}

QChar displayLetter(qsizetype position)
{
    return QChar(u'A' + char16_t(position));
}

} // namespace

QString rewriteOptionLetters(const QString &text, const std::vector<int> &optionOrder)
{
    // Every rewrite first goes into a form that no rewrite looks for, "(#YYY)", so that
    // "(C)" -> "(A)" cannot be followed by "(A)" -> "(B)".
    auto temporary = [](QChar y) { return QStringLiteral("(#") + QString(3, y) + u')'; };
    QString s = text;
    // With the order {3, 1, 2}, "(C)" becomes "(#AAA)" and then "(A)", "(A)" ends as "(B)", and
    // "(B)" as "(C)". An index outside 1 to 26 has no letter and is skipped.
    for (std::size_t p = 0; p < optionOrder.size(); ++p) {
        const int index = optionOrder[p];
        if (index < 1 || index > 26)
            continue;
        const QChar recordLetter = displayLetter(index - 1);
        s.replace(inParentheses(recordLetter), temporary(displayLetter(qsizetype(p))));
    }
    for (std::size_t p = 0; p < optionOrder.size(); ++p) {
        const QChar y = displayLetter(qsizetype(p));
        s.replace(temporary(y), inParentheses(y));
    }
    return s;
}

QString reorderOptionLines(const QString &text, int optionCount)
{
    QString s = text;
    QString pieces;
    qsizetype insertAt = -1;
    for (int i = 0; i < optionCount && i < 26; ++i) {
        const qsizetype start = s.indexOf(inParentheses(displayLetter(i)));
        if (start < 0)
            continue;
        const qsizetype lineEnd = s.indexOf(QLatin1Char('\n'), start);
        if (lineEnd < 0) {
            pieces += s.mid(start) + QLatin1Char('\n');
            s.truncate(start);
        } else {
            pieces += s.mid(start, lineEnd - start + 1);
            s.remove(start, lineEnd - start + 1);
        }
        // Measured after the earlier cuts, so the last value fits the text that is left.
        // "(B)x\n(A)y\n" loses A at 5, then B at 0, and both go back at 0 as "(A)y\n(B)x\n".
        insertAt = start;
    }
    if (insertAt >= 0)
        s.insert(insertAt, pieces);
    return s;
}

} // namespace vastelo
