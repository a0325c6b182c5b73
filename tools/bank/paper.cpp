/*
 * Turns the pages of a question paper into bank records and a list of problems with their places.
 * readPaper first strips running headers, footers, page numbers and column headings, then looks
 * whether a chapter heading is left, and feeds the remaining lines one by one to a Reader. The
 * Reader holds one open question, which grows with each wrapped line and is checked and stored
 * only when the next question, a new chapter or the end arrives. Problems do not stop the reading,
 * so one run finds as many as it can, and the caller decides what to do with the result.
 */
#include "paper.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace bank {

namespace {

// The position of a mark here equals the position of its letter in kLetters, so the two strings
// must keep the same length and order.
const QString kMarkers = QStringLiteral("①②③④");
const QString kLetters = QStringLiteral("ABCD");
constexpr int kEdgeLines = 2; // lines at the top and the bottom of a page that may repeat

// Text may stand before the heading if a space separates them. "工作項目 01：T" captures "01" and "T";
// the digits may be full-width, so they go through asciiDigits before toInt.
const QRegularExpression &headingPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^(?:.*\\s)?工作項目\\s*([0-9０-９]+)\\s*[：:]\\s*(.*?)\\s*$"));
    return re;
}

// Captures the number, the answer and the rest of the line: "12. (3) text" gives "12", "3" and
// "text". The parentheses may be empty, so that a question without an answer is still recognised
// and readAnswer can report it.
const QRegularExpression &questionPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^([0-9]+)\\s*[.．]\\s*[(（]\\s*([^)）]*?)\\s*[)）]\\s*(.*)$"));
    return re;
}

// The line must consist of these words and spaces alone, so a question that merely mentions one of
// them is kept.
bool isColumnHeading(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("^(題號|答案|答|題目|選項|\\s)+$"));
    return re.match(line).hasMatch();
}

// Matches forms such as "- 3 -", "3/12", "第 3 頁" and "Page 3". A bare number can also be wrapped
// question text, so bodyLines applies this only at the edges of a page.
bool isPageNumber(const QString &line)
{
    static const QRegularExpression re(
        QStringLiteral("^(?:[-–—\\s]*[0-9]+[-–—\\s]*|[0-9]+\\s*/\\s*[0-9]+|第\\s*[0-9]+\\s*頁.*|"
                       "[Pp]age\\s*[0-9]+.*)$"));
    return re.match(line).hasMatch();
}

// Full-width digits as ASCII ones.
QString asciiDigits(QString text)
{
    for (QChar &c : text)
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
            c = QChar('0' + (c.unicode() - 0xFF10));
    return text;
}

// A line as it may repeat from page to page: spaces collapsed, every number one mark.
QString shape(const QString &line)
{
    static const QRegularExpression digits(QStringLiteral("[0-9０-９]+"));
    QString s = line.simplified();
    return s.replace(digits, QStringLiteral("#"));
}

// Wrapped lines join without a space, unless both sides are Latin text.
void appendWrapped(QString &text, const QString &line)
{
    // Characters below U+2000 count as Latin here. "use" and "HTTP" join as "use HTTP", while a
    // Chinese character on either side of the break joins directly.
    const auto latin = [](QChar c) { return c.unicode() < 0x2000 && !c.isSpace(); };
    if (!text.isEmpty() && !line.isEmpty() && latin(text.back()) && latin(line.front()))
        text += QLatin1Char(' ');
    text += line;
}

struct Line {
    int page, line;
    QString text; // trimmed
};

// The lines of the paper without running headers and footers and page numbers.
std::vector<Line> bodyLines(const QStringList &pages)
{
    std::vector<std::vector<Line>> byPage;
    for (int p = 0; p < pages.size(); ++p) {
        std::vector<Line> lines;
        const QStringList raw = pages.at(p).split(QLatin1Char('\n'));
        for (int l = 0; l < raw.size(); ++l) {
            // Blank lines are dropped, but page and line are numbered from 1 in the text as given,
            // so a reported place can be found in the paper.
            const QString text = raw.at(l).trimmed();
            if (!text.isEmpty())
                lines.push_back({p + 1, l + 1, text});
        }
        byPage.push_back(std::move(lines));
    }
    // Where a line sits at the edge of a page: the shapes of the top and bottom lines, with
    // the number of pages they sit on. A line that starts a question or a chapter, or holds
    // an option's mark, never counts as a running header.
    const auto edge = [](const std::vector<Line> &lines, std::size_t i) {
        // On a page of ten lines, indexes 0, 1, 8 and 9 are edges; on one of four lines or fewer,
        // all are. Adding to i instead of subtracting from the size keeps the unsigned numbers
        // from wrapping on short pages.
        return i < kEdgeLines || i + kEdgeLines >= lines.size();
    };
    const auto structural = [](const QString &text) {
        return headingPattern().match(text).hasMatch() ||
               questionPattern().match(text).hasMatch() ||
               std::any_of(kMarkers.begin(), kMarkers.end(),
                           [&text](QChar m) { return text.contains(m); });
    };
    QHash<QString, int> pagesWith;
    for (const std::vector<Line> &lines : byPage) {
        // The set counts a shape once per page, even if the same text stands at both the top and
        // the bottom.
        QSet<QString> seen;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (edge(lines, i) && !structural(lines[i].text))
                seen.insert(shape(lines[i].text));
        for (const QString &s : seen)
            ++pagesWith[s];
    }
    // A running header or footer stands on at least half of the pages (two at least).
    const int repeats = std::max(2, int(byPage.size() + 1) / 2);
    std::vector<Line> body;
    for (const std::vector<Line> &lines : byPage)
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line &line = lines[i];
            // At an edge, a page number goes even if its shape is rare, while other lines must
            // repeat. Column headings, tested next, are dropped anywhere on the page.
            if (edge(lines, i) && !structural(line.text) &&
                (isPageNumber(line.text) || pagesWith.value(shape(line.text)) >= repeats))
                continue;
            if (isColumnHeading(line.text))
                continue;
            body.push_back(line);
        }
    return body;
}

class Reader {
public:
    Reader(const QString &code, bool chaptered) : m_code(code), m_chaptered(chaptered) {}

    void feed(const Line &line)
    {
        // The question pattern is tried first, so a question whose text quotes a work item heading
        // does not start a chapter.
        const QRegularExpressionMatch question = questionPattern().match(line.text);
        const QRegularExpressionMatch heading =
            question.hasMatch() ? QRegularExpressionMatch() : headingPattern().match(line.text);
        if (heading.hasMatch()) {
            startChapter(line, asciiDigits(heading.captured(1)).toInt(), heading.captured(2));
            return;
        }
        if (question.hasMatch()) {
            finishQuestion();
            // No question is opened here, so the lines that follow it are passed over until the
            // first heading.
            if (m_chaptered && m_paper.chapters.empty()) {
                problem(line, question.captured(1).toInt(),
                        QStringLiteral("question before the first work item heading"));
                return;
            }
            // A paper without headings gets its one chapter at the first question, with number 0
            // and the bare code. An open question thus always has a chapter to go into.
            if (!m_chaptered && m_paper.chapters.empty())
                m_paper.chapters.push_back({0, QString(), m_code, 0});
            m_open = true;
            m_start = line;
            m_number = question.captured(1).toInt();
            m_answer = question.captured(2);
            m_text = question.captured(3);
            return;
        }
        if (m_open) {
            appendWrapped(m_text, line.text);
        } else if (!m_paper.chapters.empty()) {
            problem(line, 0,
                    QStringLiteral("text that is no question: \"%1\"").arg(line.text.left(40)));
        }
        // Before the first heading of a chaptered paper: its title page, not read.
    }

    // The last question has no line after it to close it, so it is closed here. The paper is moved
    // out, so a Reader serves for one paper only.
    Paper finish()
    {
        finishQuestion();
        if (m_paper.records.isEmpty() && m_paper.problems.empty())
            m_paper.problems.push_back({1, 1, 0, QStringLiteral("no questions found")});
        return std::move(m_paper);
    }

private:
    QString m_code;
    bool m_chaptered;
    Paper m_paper;
    // The question being read.
    bool m_open = false;
    Line m_start{};
    int m_number = 0;
    QString m_answer, m_text;
    // The current chapter's numbers so far: number -> where it began.
    QHash<int, Line> m_numbers;
    int m_last = 0;

    void problem(const Line &at, int number, const QString &message)
    {
        m_paper.problems.push_back({at.page, at.line, number, message});
    }

    void startChapter(const Line &line, int number, const QString &title)
    {
        // A running header may repeat the heading of the chapter under way.
        if (!m_paper.chapters.empty() && m_paper.chapters.back().number == number)
            return;
        finishQuestion();
        for (const PaperChapter &c : m_paper.chapters)
            if (c.number == number) {
                problem(line, 0, QStringLiteral("work item %1 appears twice").arg(number));
                break;
            }
        // The chapter is added even when its number is a repeat, so that reading goes on. The
        // number is an integer by now: heading "01" with code X gives "X_1". Question numbers then
        // start again from 1.
        m_paper.chapters.push_back(
            {number, title, m_code + QLatin1Char('_') + QString::number(number), 0});
        m_numbers.clear();
        m_last = 0;
    }

    void finishQuestion()
    {
        if (!m_open)
            return;
        // Cleared first, because several returns follow and none of them may leave the question
        // open to be stored twice.
        m_open = false;
        const Line &at = m_start;
        const int number = m_number;
        if (m_numbers.contains(number)) {
            const Line &first = m_numbers.value(number);
            problem(at, number,
                    QStringLiteral("question %1 appears twice (first on page %2, line %3)")
                        .arg(number)
                        .arg(first.page)
                        .arg(first.line));
            return;
        }
        // After question 3, number 5 reports 4 as missing, number 7 reports 4 to 6, and number 2,
        // if not seen before, is reported as out of order. The question itself is still read.
        if (number != m_last + 1)
            problem(
                at, number,
                number == m_last + 2
                    ? QStringLiteral("question %1 is missing before it").arg(m_last + 1)
                : number > m_last
                    ? QStringLiteral("questions %1 to %2 are missing before it")
                          .arg(m_last + 1)
                          .arg(number - 1)
                    : QStringLiteral("question %1 follows question %2").arg(number).arg(m_last));
        // The number is noted before the content is checked, so a question rejected below does not
        // also make the next one report a gap.
        m_numbers.insert(number, at);
        m_last = std::max(m_last, number);

        bool ok = true;
        const QString answer = readAnswer(at, number, ok);
        QStringList parts; // the question, then its options
        int from = 0;
        for (const QChar marker : kMarkers) {
            // Marks are searched in order, each after the last one found. "Q①a②b③c④d" gives five
            // parts; if ② is absent the search ends there, and one option is reported even if ③
            // and ④ follow.
            const int at2 = m_text.indexOf(marker, from);
            if (at2 < 0)
                break;
            parts << m_text.mid(from, at2 - from);
            from = at2 + 1;
        }
        parts << m_text.mid(from);
        const int options = int(parts.size()) - 1;
        if (options < 4) {
            problem(at, number,
                    QStringLiteral("has %1 options; a question of the paper has four (①②③④)")
                        .arg(options));
            return;
        }
        if (parts.last().contains(QChar(0x2464)))
            problem(at, number, QStringLiteral("has a fifth option ⑤"));
        for (QString &part : parts)
            part = part.trimmed();
        // The last option carries the full stop that ends the question's line.
        if (parts.last().endsWith(QStringLiteral("。")))
            parts.last().chop(1);
        if (parts.first().isEmpty()) {
            problem(at, number, QStringLiteral("the question text is empty"));
            ok = false;
        }
        // This comes after the full stop is cut off, so an option that was nothing but "。" is
        // found empty as well.
        for (int k = 1; k <= 4; ++k)
            if (parts.at(k).trimmed().isEmpty()) {
                problem(at, number, QStringLiteral("option %1 is empty").arg(kMarkers.at(k - 1)));
                ok = false;
            }
        if (!ok)
            return;
        PaperChapter &chapter = m_paper.chapters.back();
        ++chapter.questions;
        QJsonObject record{{"Q", parts.at(0)}, {"A", parts.at(1)}, {"B", parts.at(2)},
                           {"C", parts.at(3)}, {"D", parts.at(4)}, {"R", answer},
                           {"Z", chapter.code}};
        record.insert("N", chapter.code + QLatin1Char('_') + QString::number(number));
        m_paper.records.append(record);
    }

    // Turns option numbers into sorted letters: "31" becomes "CA" and then "AC". Full-width digits
    // and spaces are accepted, other characters are reported one by one. On a problem `ok` is
    // cleared, and the caller still checks the options before it gives the record up.
    QString readAnswer(const Line &at, int number, bool &ok)
    {
        const QString digits = asciiDigits(m_answer).remove(QLatin1Char(' '));
        if (digits.isEmpty()) {
            problem(at, number, QStringLiteral("no answer in the parentheses"));
            ok = false;
            return {};
        }
        QString letters;
        for (const QChar c : digits) {
            if (c < QLatin1Char('1') || c > QLatin1Char('4')) {
                problem(at, number,
                        QStringLiteral("answer (%1): %2 is not an option number 1 to 4")
                            .arg(m_answer, QString(c)));
                ok = false;
                continue;
            }
            const QChar letter = kLetters.at(c.unicode() - '1');
            if (letters.contains(letter)) {
                problem(at, number,
                        QStringLiteral("answer (%1) names option %2 twice").arg(m_answer, c));
                ok = false;
            }
            letters += letter;
        }
        std::sort(letters.begin(), letters.end());
        return letters;
    }
};

} // namespace

Paper readPaper(const QStringList &pages, const QString &code)
{
    const std::vector<Line> lines = bodyLines(pages);
    // This has to be known before the first line is fed, because it decides whether a question
    // without a heading above it is a problem or opens the single chapter.
    const bool chaptered = std::any_of(lines.begin(), lines.end(), [](const Line &l) {
        return headingPattern().match(l.text).hasMatch();
    });
    Reader reader(code, chaptered);
    for (const Line &line : lines)
        reader.feed(line);
    return reader.finish();
}

QStringList splitPages(const QString &text)
{
    QStringList pages = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\f'));
    // A form feed at the end of the text would otherwise add an empty page, and bodyLines counts
    // pages to set its threshold. Blank pages in the middle stay, which keeps page numbers right,
    // and at least one page is left.
    while (pages.size() > 1 && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace bank
