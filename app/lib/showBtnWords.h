#pragma once

#include "lib/globals.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

namespace platform {
class Group;
} // namespace platform

namespace vastelo {

/// How a word of a text laid out as word buttons is drawn.
enum class WordLook {
    Normal, ///< the text font in the normal text colour
    Marked, ///< red: the word held a "*"
    Italic, ///< the italic serif face in the normal text colour: the word held a "^"
};

/// One word of a text laid out as word buttons.
struct WordToken {
    QString id;    ///< the word as cut, marks removed, with its trailing space(s)
    QString label; ///< what the button shows: `id`, or empty for a line break
    WordLook look = WordLook::Normal;
    bool lineBreak = false;
    bool operator==(const WordToken &) const = default;
};

/// The text as the word layout cuts it: one space appended; "；" becomes "; "; every "_"
/// becomes five, so that a blank reads as a long line; every line feed becomes " \n "; then
/// every "  \n  " becomes " \n ".
QString prepareWordText(const QString &text);

/// One word as cut from the text, with its marks read: a word with "*" loses every "*" and
/// is Marked; when what is left is a number 1 to 10 followed by ". " it becomes "  (n)    ".
/// A word with "^" loses every "^" and is Italic (even when it also held "*"). The words
/// "\n ", "\n" and " \n" are line breaks and have an empty label.
WordToken wordToken(QString word);

/// The words of `text` (prepared with prepareWordText() first), each read by wordToken():
/// each runs from the character after the previous space up to and including the next
/// space, so each ends with a space and two spaces in a row give a word that is one space.
QVector<WordToken> wordTokens(const QString &text);

/// Width of a word's label as drawn at the layout's font size.
using MeasureWord = std::function<double(const QString &label, WordLook look)>;

/// Where one word stands: `x` is its left edge, `y` its vertical centre.
struct PlacedWord {
    WordToken token;
    double x = 0, y = 0, width = 0;
};

struct WordLayout {
    QVector<PlacedWord> words;
    double lastY = 0; ///< the y of the last line, where the caller goes on
};

/// Lays the words out in lines from (`left`, `top`), `lineWidth` wide, each word `measure`d:
/// - a word follows the one before it, unless the previous word's right edge plus its own
///   width passes `lineWidth` + 6, or it is a line break; then it starts a new line at `left`,
///   1.318 x `fontSize` x `r` lower;
/// - a line break stands at `left` - 5, and what follows it goes a further
///   0.9 x `fontSize` x `r` lower;
/// - a line that ended because the next word did not fit is justified: each word after its
///   first goes to the previous word's right edge plus an equal share of what the words leave
///   free of `lineWidth` (just 1 after a line break); lines ended by a line break and the
///   last line keep their natural spacing.
WordLayout layoutWords(const QVector<WordToken> &words, double left, double top, double lineWidth,
                       double fontSize, double r, const MeasureWord &measure);

/// The word that a tap on the word button `id` looks up: `id` without spaces, and without
/// full-width spaces "　". Nothing for year labels (holding "年"), blanks (holding "_") and
/// words that leave nothing.
std::optional<QString> wordToLookUp(const QString &id);

/// The question text `Q` made ready for the word layout of the English mode: runs of
/// underscores shrink to one (four passes that halve them); a `Q` that is a number 1 to 10,
/// alone or followed by "為", becomes "(n)* 為"; every ")為" becomes ")* 為", marking the
/// word in parentheses.
QString englishQuestionText(const QString &q);

/// Default font size of the word buttons.
constexpr double kWordFontSize = 16;

/// Called with the word to look up when a word button is tapped.
using WordTapped = std::function<void(const QString &word)>;

/// Lays `text` out as word buttons (wordTokens(), layoutWords()) into `group`: invisible
/// buttons that show their word at `fontSize` (the text font, red for Marked words, the
/// italic serif for Italic ones; the normal text colour is dark, light in dark mode), shaded
/// while pressed, each named by its word's `id`. Widths are measured as the buttons draw
/// them, and r is the stage's aspectFactor. A touch that moves further than 10 units goes to
/// the scroll view that holds `group`, so a drag scrolls the text. Releasing a button calls
/// `onWordTapped` with wordToLookUp() of its word, when there is one. Returns the y of the
/// last line. `group` owns the buttons.
double showBtnWords2(const Globals &g, const QString &text, double left, double top,
                     double lineWidth, platform::Group *group, WordTapped onWordTapped,
                     double fontSize = kWordFontSize);

} // namespace vastelo
