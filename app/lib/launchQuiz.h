#pragma once

#include "lib/modifiedFile.h"
#include "lib/question.h"

#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Store;

namespace platform {
class Clock;
}

namespace vastelo {

/// A whole random number in [lo, hi], as platform::Clock::randomInt() draws it.
using RandomInt = std::function<int(int lo, int hi)>;

/// The random source of the platform clock. The clock must outlive the function.
RandomInt clockRandom(platform::Clock &clock);

/// Shuffles `list` in place and returns it: for i from the length down to 2, j is drawn from
/// 1..i and elements i and j (counted from 1) are swapped.
template <class T> std::vector<T> &shuffleTable(std::vector<T> &list, const RandomInt &randomInt)
{
    for (std::size_t i = list.size(); i >= 2; --i) {
        const int j = randomInt(1, int(i));
        std::swap(list[i - 1], list[std::size_t(j - 1)]);
    }
    return list;
}

/// A question text as the quiz shows it. An empty text comes back as it is. Otherwise, when
/// the text holds "^" or "&", a digit, plus or minus sign after "^" becomes its raised form
/// ("x^2" gives "x²", "^." gives "·") and after "&" its lowered form ("H&2O" gives "H₂O");
/// the private-use numerals U+E129..U+E12D become "(一)".."(五)". Without `keepSpaces` tabs
/// are removed, then, each only while the text is longer than one UTF-8 byte, one trailing
/// space, one leading space and one trailing line break; a lone space left becomes empty.
QString normalizeQuestionText(const QString &text, bool keepSpaces);

/// Where the blocks start that the quiz launch shuffles, given the passages (QQ) of the set
/// in order: the first question opens a block; so does a question whose passage differs from
/// the one before and equals the one after (a passage group of two or more), and a question
/// without passage (absent or empty). Any other question joins the block before it, so a
/// passage group stays together and in order. Indices from 0, ascending.
std::vector<std::size_t> passageBlockStarts(const std::vector<std::optional<QString>> &passages);

/// A chapter's question list as the chapter list builds it from the chapter's bank list:
/// questions whose Q holds "承上題" (they lean on the question before) are marked deleted and
/// left out, as are questions without Q or with R "#"; a question with a subject (科目) gets
/// "科目:" + subject + "\n\n" in front of its passage QQ, or "科目:" + subject + "\n" as its
/// passage when it has none. Ids stay as they are.
std::vector<Question> chapterQuestions(std::vector<Question> bankList);

/// A chapter of the book a quiz is launched in.
struct LaunchChapter {
    QString Title;                   ///< the title the chapter list shows for it
    std::vector<Question> questions; ///< its list as chapterQuestions() built it
    /// When set, the chapter's list is this one instead of `questions`, so that the caller
    /// need not copy its book. It must outlive the launch.
    const std::vector<Question> *list = nullptr;

    const std::vector<Question> &chapterList() const { return list ? *list : questions; }
};

/// What the chapter list and its record panels hand to launchQuiz().
struct LaunchInput {
    std::vector<LaunchChapter> chapters; ///< every chapter of the book, in book order
    int select2 = 0;                     ///< the row chosen: 0 the whole book, k chapter k
    /// Stars earned and attainable per row, indexed like select2 (0 is the overall row); a row
    /// the list does not hold counts 0.
    std::vector<double> gameoverStarCount, gameoverStarCountAll;
    // The record filter of a panel; at most one is set.
    bool heartsOnly = false;
    bool notesOnly = false;
    std::optional<int> starLimit; ///< 0, 1 or 2: questions with at most that many stars
    bool customCategory = false;  ///< the book belongs to "自訂題庫"
    /// The server corrections once loaded in this run; nothing loads "downloadedQuestions.json".
    std::optional<QJsonObject> downloadedQuestions;
    /// The built-in corrections laid over the book before explanations are matched.
    QJsonObject corrections = modifiedFile::mainInfo();
};

/// What a launch gives the quiz scene. The caller sets the shared values from it and enters
/// the scene `quiz` when startsQuiz(); otherwise it reloads the chapter list and shows the
/// native alert kNothingToAskTitle / kNothingToAskMessage with the one button
/// kNothingToAskButton.
struct LaunchResult {
    std::vector<Question> quizArray; ///< the questions in quiz order
    QString select2;                 ///< the set's title: "隨機試題" or the chapter's Title
    double gameoverStarCount = 0;    ///< stars earned on the chosen row
    double gameoverStarCountAll = 0; ///< stars attainable on the chosen row
    bool continueQuizMode = false;   ///< a new quiz, never a resumed one
    QJsonObject downloadedQuestions; ///< the server corrections, to keep for the run

    bool startsQuiz() const { return !quizArray.empty(); }
};

inline const QString kOverallTitle = QStringLiteral("隨機試題");
inline const QString kNothingToAskTitle = QStringLiteral("提示");
inline const QString kNothingToAskMessage = QStringLiteral("沒有題目可以測驗");
inline const QString kNothingToAskButton = QStringLiteral("YES");
/// The quiz size when `setting_quiz_number` reads 0.
inline constexpr int kDefaultQuizNumber = 80;

/// Forms the question set of a quiz on the row `input.select2` of a book. In order: takes the
/// row's questions (the whole book, or the chapter); keeps those the record filter asks for
/// ("pastExam.json", "notebook.json", "saveProgress.json"); leaves hidden questions out, or
/// puts them last under `heartsOnly` or `notesOnly`; shuffles passage groups as blocks when
/// `setting_random` reads 0 or the whole book is asked, stopping after the block that passes
/// the quiz size n (`setting_quiz_number`, 80 when 0) for the whole book; lays the built-in
/// corrections and the explanations of "addDetailText.json" (created empty when missing) over
/// the book, and gives a question the explanation of another question of the book with the
/// same texts and answer (the last in book order), with that question's id in `From`; cuts
/// the whole book's set to n; puts questions with several answers last when no filter is set;
/// orders by SE (0..50; other values drop out); normalises the texts; lays the server
/// corrections over the set; and drops deleted questions and, in "自訂題庫", incomplete ones.
///
/// Reads and may create files through `store`; draws the shuffles from `randomInt`.
LaunchResult launchQuiz(Store &store, const LaunchInput &input, const RandomInt &randomInt);

} // namespace vastelo
