#pragma once

#include "lib/question.h"
#include "lib/quizRun.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace vastelo::quizRules {

// ---- Top bar ----

/// The question screen's title before fitting: `select2` and `select1` joined by a space, by a
/// line break when `select1` is longer than 65 UTF-8 bytes, `select2` alone in "自訂題庫";
/// every "年考古題" becomes "-".
QString quizTitle(const QString &select0, const QString &select1, const QString &select2);

/// The desktop build's title: `title` with the number of questions that carry an explanation
/// in `Link` appended in parentheses, when there is at least one.
QString withExplanationCount(const QString &title, const std::vector<Question> &quizArray);

/// Width of `text` (the widest of its lines) drawn at `size`.
using MeasureText = std::function<double(const QString &text, double size)>;

struct FittedTitle {
    QString text;
    double size = 14;
    bool operator==(const FittedTitle &) const = default;
};

/// The title fitted into `width` units (230 by default): from size 14, 20 steps; in each step
/// in which it is wider than `width` the size drops by 0.5, and from the 13th step on, when it
/// is then still too wide and holds a space, its first space becomes a line break and the
/// size grows by 1.
FittedTitle fitQuizTitle(const QString &title, const MeasureText &widthOf, double width = 230);

/// The width a title centred at `centre` may take so that it ends at least 6 units before the
/// counter that begins at `counterLeft`: at most 230.
double titleWidthBeside(double counterLeft, double centre = 160);

/// The position counter: "3/40".
QString counterText(int position, int count);

// ---- Moving between questions ----

/// What asks for another question.
enum class Move {
    Next,          ///< "下一題"
    Previous,      ///< "上一題"
    Next20,        ///< "下20題" (desktop build)
    Previous20,    ///< "上20題" (desktop build)
    First,         ///< jump to the first question
    Last,          ///< jump to the last question
    SwipeNext,     ///< a swipe leftwards
    SwipePrevious, ///< a swipe rightwards
};

/// What a move comes to at `position` of `count` questions.
struct MoveResult {
    enum class Kind {
        Show,        ///< show `position`
        FirstNotice, ///< "已經是第一題了"
        LastNotice,  ///< "已經是最後一題了"
        EndPrompt,   ///< ask "是否要結束測驗?", as "結束測驗" does
        Nothing,
    };
    Kind kind = Kind::Nothing;
    int position = 0;
    bool operator==(const MoveResult &) const = default;
};

/// One step refuses at the ends with its notice; 20 steps stop at the ends (nothing when
/// already there); a jump does nothing when already there; a swipe leftwards on the last
/// question asks to end the quiz, a swipe rightwards on the first does nothing.
MoveResult resolveMove(Move move, int position, int count);

/// `updateNavButtons`: which of the backward and forward buttons are dimmed.
struct NavDimming {
    bool previous = false, next = false;
    bool operator==(const NavDimming &) const = default;
};
NavDimming navDimming(int position, int count);

// ---- The desktop build's keyboard ----

/// What a key does on the desktop build's question screen: a move, choosing the option shown
/// at display position `option` (1 is "(A)"), or "送出".
struct DesktopKey {
    enum class Kind { Move, Option, Submit };
    Kind kind = Kind::Move;
    Move move = Move::Next;
    int option = 0;
    bool operator==(const DesktopKey &) const = default;
};

/// Left and Right step back and on, Page Up and Page Down take the 20-step moves, Home and End
/// jump to the first and last question, A to F or 1 to 6 choose the option shown under that
/// label, Return or Enter send a selection. Nothing for any other key (a Qt::Key value).
std::optional<DesktopKey> desktopKey(int key);

// ---- Swipes ----

enum class Swipe { None, Leftwards, Rightwards };

/// Tells a swipe in the content: a horizontal move of more than 40 units within 500 ms of the
/// touch's start, with less than 20 units of vertical drift. Each touch gives at most one
/// swipe. On the phone profile with `edgeRule`, a touch that starts within 20 units of the
/// left edge or beyond x 300 is never a swipe (the system's edge gestures live there).
class SwipeTracker {
public:
    explicit SwipeTracker(bool edgeRule) : m_edgeRule(edgeRule) {}
    /// A touch starts at (x, y) at `timeMs`. A second call for the same starting point keeps
    /// the earlier time, since the scroll view reports a drag it took over late.
    void begin(double x, double y, double timeMs);
    /// The finger is at (x, y) at `timeMs`; returns the swipe, once per touch.
    Swipe move(double x, double y, double timeMs);
    /// The touch is over.
    void end() { m_active = false; }
    bool isActive() const { return m_active; }

private:
    bool m_edgeRule;
    bool m_active = false, m_done = false;
    double m_x = 0, m_y = 0, m_time = 0;
};

// ---- Text size ----

/// `labelSize` from the key `quizLabelSize`: 16.5 when it reads 0 or no number.
double labelSizeFromKey(std::optional<double> key);
/// The smaller-text step: 0.8 less while above 8.
double smallerLabelSize(double size);
/// The larger-text step: 0.8 more while below 25.
double largerLabelSize(double size);

// ---- Content ----

/// Whether the passage `QQ` is shown: not when absent, empty or one to seven spaces.
bool showsPassage(const std::optional<QString> &QQ);
/// Whether a passage of one to four spaces leaves 10 x r at the top instead.
bool passageLeavesTopGap(const std::optional<QString> &QQ);
/// Whether 8 x r of space follows the question text: not for "", " " and two spaces.
bool spaceAfterQuestion(const QString &Q);
/// Whether showing a question with passage `next` after one with passage `previous` scrolls
/// back to the top: when they differ (two absent passages count as different) and whenever
/// `next` is the empty text. Equal passages keep the reader's place.
bool scrollsToTop(const std::optional<QString> &previous, const std::optional<QString> &next);

/// Height of an option row: 41 x r (49.2 for a question of exactly two options), with √r
/// instead of r when r exceeds 1; at least the text height plus 16.
double optionRowHeight(double r, int optionCount, double textHeight);
/// The label of the option row at display position `index` (0-based): "(A)", "(B)", ...
QString displayLabel(int index);

/// The "^" (raised) and "&" (lowered) marks of passage, question and option texts drawn as
/// the Unicode raised and lowered characters: the mark and the character after it become
/// that character's raised or lowered form. Digits, "+", "-", "=", "(" and ")" have both
/// forms, "." is raised as "·", and the small letters that have a raised form take one after
/// "^". A mark before anything else stays as it is written ("R&D", "A&B").
QString scriptMarks(const QString &text);

/// Whether the whole quiz is in the English mode: the book `select1` is "外國語（英語）" or
/// "英文", or the category is "英文", or the book's name holds "英文" or "英語" but neither
/// "與英文" nor "與英語".
bool isEnglishBook(const QString &select0, const QString &select1);
/// The English mode for one question: the book's, or the record's `EN` equal to "1".
bool englishModeFor(bool englishBook, const Question &q);

// ---- Answering ----

/// What a tap on an option row does.
enum class OptionTap {
    Nothing,
    Answer, ///< a single answer: the row's option is the answer
    Toggle, ///< a multiple answer: the row's selection toggles
    LookUp, ///< an answered row in the English mode: look the option text up
};
/// The tap on a row whose option text is `optionText`. A record without `R` takes no answer
/// by option, whatever its fields hold.
OptionTap optionTap(AnswerKind kind, bool answered, bool englishMode, const QString &optionText);
/// The text that an answered row looks up: the whole option text, and for a multiple-answer
/// question the option text without its first three UTF-8 bytes.
QString lookUpText(AnswerKind kind, const QString &optionText);

/// Toggles `index` in a selection kept in ascending order.
void toggleSelection(std::vector<int> &selection, int index);

/// Room that the content keeps below the tool row: 150 units, and with a written answer 220
/// units plus the answer's height so that the revealed answer can be scrolled into view.
double roomBelowTools(bool writtenAnswer, double answerHeight);

} // namespace vastelo::quizRules
