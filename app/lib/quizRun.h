#pragma once

#include "lib/question.h"

#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class Store;

namespace vastelo {

/// The answer given at one position of a run: nothing (unanswered), one number, or a list of
/// numbers. A number is an option index in the record's own letter order (1 is `A`), or for
/// a written answer 1 for "記得" and 2 for "不記得"; a list holds the chosen option indices
/// of a multiple-answer question.
using Reply = std::variant<std::monostate, int, std::vector<int>>;

/// True unless the reply is the unanswered state.
inline bool isAnswered(const Reply &r)
{
    return !std::holds_alternative<std::monostate>(r);
}

/// How a question takes its answer.
enum class AnswerKind {
    None,     ///< no `R` and no `RR`: nothing to answer
    Single,   ///< one letter in `R`
    Multiple, ///< two or more letters in `R`
    Written,  ///< no `R`, a non-empty `RR`: graded by "記得" / "不記得"
};

AnswerKind answerKind(const Question &q);

/// The number of options of a record: `A` to `D`, then `E` and `F` where present. The record
/// keeps `A` to `D` as texts, so a missing one cannot be told from an empty one; a record whose
/// four are all empty and which has no `E` (a written-answer record) has no options.
int optionCount(const Question &q);

/// Option index of a letter: 'A' to 'F' give 1 to 6, anything else 0.
int optionIndex(QChar letter);

/// The letter of an option index 1 to 6; a null character for anything else.
QChar optionLetter(int index);

/// Shuffles a list of option indices in place (the launch module's `shuffleTable`).
using ShuffleFn = std::function<void(std::vector<int> &)>;

/// Changes the stars of the question `N` by `change` (+1 or -1) and returns by how much they
/// changed (`add` of the star store): 1, 0, or minus the stars taken away.
using AddStarFn = std::function<int(const QString &N, int change)>;

/// The display order of a question's options: the natural order 1..k, shuffled with
/// `shuffleTable` when `shuffle` is set. A last option whose text contains "以上" or "選項" is
/// taken out before the shuffle and put back last, so it stays in its place.
std::vector<int> buildOptionOrder(const Question &q, bool shuffle, const ShuffleFn &shuffleTable);

/// The right answer of a record as `setting_showAnswer` fills it in: a single letter of `R`
/// as its index, several letters as the list of their indices in the order of `R` (letters
/// other than A to F are left out), nothing when `R` is empty.
Reply rightAnswerOf(const Question &q);

/// The values that the screens hand to each other and that a run reads and, when resumed,
/// replaces. It refers to values that the caller owns (the app's shared values, or a test's
/// locals), which must outlive it.
struct QuizHandOver {
    std::vector<Question> &quizArray; ///< the set in quiz order; position p is index p - 1
    const QString &select0;           ///< category
    const QString &select1;           ///< book
    QString &select2;                 ///< chapter name as shown
    bool &continueQuizMode;           ///< resume the saved run instead of starting anew
    int &gameoverStarCount;           ///< stars already earned in the chapter
    int &gameoverStarCountAll;        ///< the chapter's maximum, 3 per question
};

/// One pass of the question screen over `quizArray`. Vectors are indexed by position - 1 and
/// hold one element per position once a run has started.
struct QuizRun {
    int nowNum = 1;                            ///< current position, 1-based
    std::vector<std::vector<int>> optionOrder; ///< per position: 1-based indices as shown
    std::vector<Reply> repliedOptions;         ///< per position
    int rightNum = 0;                          ///< right option answers of this run
    int wrongNum = 0;                          ///< wrong option answers of this run
    int addStar = 0;                           ///< net change of stars in this run
    std::vector<Question> wrongQuizArray;      ///< questions answered wrong, in answer order
    bool isRight = false;                      ///< the answer given last was right
    qint64 quizStartTime = 0;                  ///< whole seconds when the screen was entered
    std::vector<bool> explanationShown;        ///< per position; never saved

    /// The number of positions.
    int size() const { return int(optionOrder.size()); }
};

/// How startRun() began the run.
enum class RunStart {
    New,           ///< a new run over the set in memory
    Resumed,       ///< continued from the resume files
    ResumeDropped, ///< resume asked for, but the files were unusable: a new run instead
};

/// Starts a run each time the question screen is entered. `h.quizArray` must not be empty,
/// except with `h.continueQuizMode`: the chapter list hands over an empty set, and the resume
/// takes the set from "continueQuizArray.json". When it cannot, the run stays empty (size 0),
/// ResumeDropped is returned and no file is written.
///
/// Counts, the wrong list and the answers start empty, the position at 1 (or at
/// `desktopNowNum`, the desktop resume record's position, when given: 1 when it lies outside
/// the set), `quizStartTime` at `nowSeconds`. Option orders are built by buildOptionOrder(),
/// shuffled when the keys `setting_showAnswer` and `setting_random_answer` both read 0; with
/// `setting_showAnswer` at 1 every position is answered with its right answer.
///
/// With `h.continueQuizMode` the five resume files replace what they hold (counts, position,
/// `select2`, the star figures, answers, wrong list, set and option orders). They are used
/// all or not at all: when one is missing (only the set may be, while the set in memory
/// stands in for it) or they do not fit together or with the set (wrong types, a sequence or
/// answer list longer than the set, an order that is not a permutation of the options, a
/// position outside the set), the run starts anew over the set in memory and ResumeDropped
/// is returned. A new
/// run saves the set as "continueQuizArray.json" and the orders as
/// "continueQuizSequence.json".
///
/// The caller seeds the random generator behind `shuffleTable` before the call.
RunStart startRun(QuizRun &run, QuizHandOver h, Store &store, qint64 nowSeconds,
                  const ShuffleFn &shuffleTable, std::optional<int> desktopNowNum = {});

/// Whether the resume files hold a whole run that startRun() can continue without a set in
/// memory (as the chapter list's "繼 續 測 驗" enters it): the set, its option orders, the
/// answers, the record and the wrong list, each readable and fitting the others. Files that
/// do not parse are moved aside by the store as they are read; nothing is written.
bool canResume(Store &store);

/// The save point, reached each time a question has been shown and each time an answer has
/// been checked: writes "repliedOptions.json", "continueQuiz.json" and "wrongQuizArray.json",
/// in this order.
void savePoint(const QuizRun &run, QuizHandOver h, Store &store);

/// Closes the run on entering the results screen: `continueQuizMode` becomes false and the
/// resume files other than "continueQuizArray.json" are cleared (they load as missing).
void closeRun(bool &continueQuizMode, Store &store);

/// How an option row is marked after an answer.
enum class Mark { None, Right, Wrong };

/// The marks of one option row. A chosen row is tinted in its mark's colour; a right row that
/// was not chosen only carries the mark.
struct OptionMark {
    Mark mark = Mark::None;
    bool chosen = false;

    bool operator==(const OptionMark &) const = default;
};

/// The marks of an answered question.
struct AnswerMarks {
    bool answered = false;           ///< an option answer is given
    bool right = false;              ///< the answer is right
    std::vector<OptionMark> options; ///< per option index - 1, in the record's letter order
};

/// The marks of `reply` on `q`, as the screen draws them. A single answer is right when its
/// letter is `R`; the right row is marked when it was not chosen. A multiple answer marks each
/// chosen option right when its letter occurs exactly once in `R`, wrong otherwise; it is
/// right when the occurrences summed over the chosen letters equal both the length of `R` and
/// the number of chosen options, and when it is wrong every option of `R` is marked right.
/// Written answers and unanswered questions carry no marks.
AnswerMarks markAnswer(const Question &q, const Reply &reply);

/// What the screen does after checkAnswer().
enum class AfterAnswer {
    Stay,         ///< keep the question on screen
    NextQuestion, ///< show the next question at once
    LastQuestion, ///< on the last question: tell "已經是最後一題了" and stay
};

/// The outcome of checkAnswer().
struct AnswerOutcome {
    AnswerMarks marks;
    bool booked = false;   ///< a new answer was counted
    bool heartSet = false; ///< `autoSaveWrong` set the heart: redraw it
    AfterAnswer next = AfterAnswer::Stay;
};

/// `checkAnswer` for the current position. `isRight` becomes false; then, when `newAnswer` is
/// given and the position is still unanswered, the answer is recorded and booked:
/// `sumAllNum` + 1; right: `sumRightNum` + 1, `isRight`, `rightNum` + 1 and `addStar` +
/// add(+1); wrong: `wrongNum` + 1, `addStar` + add(-1), the question appended to the wrong
/// list, and with `autoSaveWrong` at 1 its heart set in "pastExam.json" (for a multiple
/// answer only when a chosen option is not in `R`). Without a new answer nothing is counted.
/// The save point is reached in every case. With a booked answer, `autoNextQuestion` at 1 and
/// either `autoNextQuestionType` at 1 or a right answer, the outcome asks for the next
/// question (or tells that this is the last one).
AnswerOutcome checkAnswer(QuizRun &run, QuizHandOver h, Store &store, const AddStarFn &add,
                          std::optional<Reply> newAnswer = {});

/// Books a written-answer self-assessment at the current position, when it is unanswered:
/// `sumAllNum` + 1, and for "記得" `sumRightNum` + 1 and `addStar` + add(+1), for "不記得"
/// `addStar` + add(-1); the answer becomes 1 or 2. `rightNum` and `wrongNum` stay. The save
/// point follows at once, so that a quiz left right after the grading keeps it and a resume
/// cannot book it twice. Returns whether it booked.
bool bookWrittenAnswer(QuizRun &run, QuizHandOver h, Store &store, const AddStarFn &add,
                       bool remembered);

/// A reply as the resume files hold it: null, a number or an array of numbers.
QJsonValue replyToJson(const Reply &r);

/// The reply in a resume file's element; nothing when the element is neither null, a whole
/// number from 1 to 6, nor an array of such numbers.
std::optional<Reply> replyFromJson(const QJsonValue &v);

} // namespace vastelo
