#include "lib/showBtnWords.h"

#include "platform/display.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

namespace vastelo {

namespace {

constexpr double kLineStep = 1.318;      // x font size x r between lines
constexpr double kBreakGap = 0.9;        // x font size x r more after a line break
constexpr double kWrapSlack = 6;         // a line may pass its width by this much
constexpr double kBreakIndent = 5;       // a line break stands this far left of the edge
constexpr double kAfterBreakSpacing = 1; // justified space after a line break

const QChar kSpace = QLatin1Char(' ');

/// "n. " with n a number 1 to 10 gives n; anything else nothing.
std::optional<int> listNumber(const QString &word)
{
    if (!word.endsWith(QLatin1String(". ")))
        return std::nullopt;
    const QString digits = word.chopped(2);
    if (digits.isEmpty() || digits.size() > 2)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int n = digits.toInt();
    if (n < 1 || n > 10)
        return std::nullopt;
    return n;
}

/// Spreads the words [first, end) of a line that wrapped over the whole line width.
void justify(QVector<PlacedWord> &words, qsizetype first, qsizetype end, double lineWidth)
{
    const qsizetype count = end - first;
    if (count < 2)
        return;
    double sum = 0;
    for (qsizetype i = first; i < end; ++i)
        sum += words[i].width;
    const double gap = (lineWidth - sum) / double(count - 1);
    for (qsizetype i = first + 1; i < end; ++i) {
        const PlacedWord &prev = words[i - 1];
        const double space = prev.token.label.isEmpty() ? kAfterBreakSpacing : gap;
        words[i].x = prev.x + prev.width + space;
    }
}

platform::Font fontOf(WordLook look)
{
    return look == WordLook::Italic ? platform::Font::TimesItalic : platform::Font::Sans;
}

} // namespace

QString prepareWordText(const QString &text)
{
    QString s = text + kSpace;
    s.replace(QStringLiteral("；"), QStringLiteral("; "));
    s.replace(QLatin1Char('_'), QStringLiteral("_____"));
    s.replace(QLatin1Char('\n'), QStringLiteral(" \n "));
    s.replace(QStringLiteral("  \n  "), QStringLiteral(" \n "));
    return s;
}

WordToken wordToken(QString word)
{
    WordToken t;
    if (word.contains(QLatin1Char('*'))) {
        word.remove(QLatin1Char('*'));
        if (const auto n = listNumber(word))
            word = QStringLiteral("  (%1)    ").arg(*n);
        t.look = WordLook::Marked;
    }
    if (word.contains(QLatin1Char('^'))) {
        word.remove(QLatin1Char('^'));
        t.look = WordLook::Italic;
    }
    t.id = word;
    t.lineBreak = word == QLatin1String("\n ") || word == QLatin1String("\n") ||
                  word == QLatin1String(" \n");
    t.label = t.lineBreak ? QString() : word;
    return t;
}

QVector<WordToken> wordTokens(const QString &text)
{
    QVector<WordToken> tokens;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype space = text.indexOf(kSpace, start);
        if (space < 0)
            space = text.size() - 1; // a text that was not prepared: its tail is a word
        tokens.append(wordToken(text.mid(start, space - start + 1)));
        start = space + 1;
    }
    return tokens;
}

WordLayout layoutWords(const QVector<WordToken> &words, double left, double top, double lineWidth,
                       double fontSize, double r, const MeasureWord &measure)
{
    WordLayout layout;
    layout.words.reserve(words.size());
    double y = top;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const WordToken &t = words[i];
        PlacedWord placed{t, left, y, measure(t.label, t.look)};
        if (i > 0) {
            const PlacedWord &prev = layout.words.back();
            const double next = prev.x + prev.width;
            if (next + placed.width > lineWidth + kWrapSlack || t.lineBreak) {
                if (!t.lineBreak)
                    justify(layout.words, lineStart, i, lineWidth);
                lineStart = i;
                y += kLineStep * fontSize * r;
                placed.x = t.lineBreak ? left - kBreakIndent : left;
                placed.y = y;
            } else {
                placed.x = next;
            }
        }
        if (t.lineBreak)
            y += kBreakGap * fontSize * r;
        layout.words.append(placed);
    }
    layout.lastY = y;
    return layout;
}

std::optional<QString> wordToLookUp(const QString &id)
{
    QString word = id;
    word.remove(kSpace);
    if (word.contains(QStringLiteral("年")) || word.contains(QLatin1Char('_')))
        return std::nullopt;
    word.remove(QStringLiteral("　"));
    if (word.isEmpty())
        return std::nullopt;
    return word;
}

QString englishQuestionText(const QString &q)
{
    QString s = q;
    for (int pass = 0; pass < 4; ++pass)
        s.replace(QStringLiteral("__"), QStringLiteral("_"));
    QString number = s;
    if (number.endsWith(QStringLiteral("為")))
        number.chop(1);
    bool isNumber = false;
    const int n = number.toInt(&isNumber);
    const bool digitsOnly = !number.isEmpty() && number == QString::number(n);
    if (isNumber && digitsOnly && n >= 1 && n <= 10)
        s = QStringLiteral("(%1)* 為").arg(n);
    s.replace(QStringLiteral(")為"), QStringLiteral(")* 為"));
    return s;
}

double showBtnWords2(const Globals &g, const QString &text, double left, double top,
                     double lineWidth, platform::Group *group, WordTapped onWordTapped,
                     double fontSize)
{
    using namespace platform;
    Q_ASSERT(group && group->stage());
    const double r = group->stage()->metrics().aspectFactor;
    const Color ink = g.darkMode() ? Color::grey(0.92) : Color::grey(0.1);
    const Color red{0.9, 0.1, 0.1, 1};

    // Words are measured by a text drawn as the buttons draw their labels.
    auto *probe = new Text(group, QString(), 0, 0, TextOptions{Font::Sans, fontSize});
    probe->setVisible(false);
    const MeasureWord measure = [probe](const QString &label, WordLook look) {
        probe->setFont(fontOf(look));
        probe->setText(label);
        return probe->width();
    };
    const WordLayout layout =
        layoutWords(wordTokens(prepareWordText(text)), left, top, lineWidth, fontSize, r, measure);
    delete probe;

    for (const PlacedWord &w : layout.words) {
        ButtonOptions o;
        o.look = ButtonOptions::Look::Invisible;
        o.label = w.token.label;
        o.labelOptions = TextOptions{fontOf(w.token.look), fontSize, 0, TextAlign::Left};
        const Color colour = w.token.look == WordLook::Marked ? red : ink;
        o.labelColor = colour;
        o.labelColorOver = Color{colour.r, colour.g, colour.b, 0.45};
        o.width = w.width;
        o.height = kLineStep * fontSize * r; // the lines' touch areas meet without overlap
        o.scrollHandOff = 10;
        const QString id = w.token.id;
        o.onRelease = [id, onWordTapped](const TouchEvent &) {
            if (const auto word = wordToLookUp(id); word && onWordTapped)
                onWordTapped(*word);
        };
        // A button stands at its centre; the layout gives the left edge.
        auto *button = new Button(group, w.x + w.width / 2, w.y, o);
        button->setObjectName(id);
    }
    return layout.lastY;
}

} // namespace vastelo
