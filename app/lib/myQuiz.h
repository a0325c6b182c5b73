#pragma once

#include "lib/question.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Store;

/// The user's own quizzes: the list "myQuizList.json", the quiz files "myQuiz_" + id + ".json"
/// and the counter `myQuizNum`, with the rules of the question editor that a test wants to
/// check without drawing anything.
namespace vastelo::myQuiz {

inline const QString kCountKey = QStringLiteral("myQuizNum");
inline const QString kUntitled = QStringLiteral("未命名的試題");

constexpr int kMaxQuestions = 100;
constexpr int kMaxFieldBytes = 600;
constexpr int kMaxTitleBytes = 35;

/// One entry of "myQuizList.json". Fields this app does not know survive a load and a save.
struct QuizEntry {
    qint64 id = 0;
    QString title;
    std::optional<QString> code;  ///< the share code, from the first upload on
    std::optional<QString> token; ///< the owner token that came with the code

    QString idText() const { return QString::number(id); }

    /// Nothing for a value that is not an object with a whole-number (or numeric text) id.
    static std::optional<QuizEntry> fromJson(const QJsonValue &v);
    QJsonObject toJson() const;

private:
    QJsonObject m_rest;
};

/// The list as stored; missing, or anything but a list, reads as empty. Entries that are not
/// quiz entries are left out.
std::vector<QuizEntry> loadList(Store &store);
void saveList(Store &store, const std::vector<QuizEntry> &list);
/// The entry whose id reads as `id` (compared as text); null when there is none.
QuizEntry *findEntry(std::vector<QuizEntry> &list, const QString &id);

QString quizFile(const QString &id);
/// The questions of the quiz file; nothing when it is missing, not a list or empty.
std::optional<std::vector<Question>> loadQuiz(Store &store, const QString &id);
void saveQuiz(Store &store, const QString &id, const std::vector<Question> &quiz);

/// A new quiz's id: `now`, or the first later second that no entry of `list` holds and for
/// which `fileExists` finds no quiz file, so that two quizzes made in one second stay apart.
qint64 newQuizId(const std::vector<QuizEntry> &list, qint64 now,
                 const std::function<bool(qint64)> &fileExists);

/// The empty question at `position` (from 1) of quiz `id`: N = id + "_" + position.
Question emptyQuestion(const QString &id, int position);

/// All of Q, A, B, C, D and R are filled.
bool isComplete(const Question &q);
/// A, B, C, D and R are filled (Q may be empty): the question can be asked and shared.
bool isAnswerable(const Question &q);
int answerableCount(const std::vector<Question> &quiz);

/// Length of `text` in UTF-8 bytes, the unit of every limit here.
int utf8Bytes(const QString &text);

/// What the editor shows after one load: the quiz's id, its questions and the one in view.
struct EditorState {
    QString id;
    std::vector<Question> quiz;
    int nowNum = 1;
};

/// The editor's load. With no `path` a new id is taken (newQuizId); with no `quizArray` the
/// quiz file is read. When that gives nothing the quiz is new: `myQuizNum` is raised, the
/// list gains the entry "未命名的試題" (unless it holds this id already) and the quiz is one
/// empty question shown as number 1. Otherwise `nowNum` defaults to the last question and is
/// kept within the quiz. Writes nothing for an existing quiz.
EditorState openEditor(Store &store, const std::optional<QString> &path,
                       std::vector<Question> quizArray, std::optional<int> nowNum, qint64 now);

/// What "下一題" does at question `nowNum` of `quiz`.
enum class NextStep { AtLimit, Incomplete, Move };
NextStep nextStep(const std::vector<Question> &quiz, int nowNum);
/// Moves to question nowNum + 1, creating it when the quiz has none there; returns the new
/// nowNum. Call only when nextStep() gave Move.
int moveNext(std::vector<Question> &quiz, const QString &id, int nowNum);

/// The notice for a field text over 600 bytes: "超過字元上限" + bytes + "/600"; nothing
/// when the text fits.
std::optional<QString> fieldTooLong(const QString &text);

/// Stores a text field (letter 'Q', 'A'..'D') of question `nowNum` and saves the quiz file.
void setField(Store &store, const QString &id, std::vector<Question> &quiz, int nowNum,
              QChar field, const QString &text);
/// Sets the answer letter of question `nowNum` and saves the quiz file.
void setAnswer(Store &store, const QString &id, std::vector<Question> &quiz, int nowNum,
               QChar letter);
/// Retitles quiz `id`: the list entry's title and the first question's fileName, both saved.
void retitle(Store &store, const QString &id, std::vector<Question> &quiz, const QString &title);

/// Removes quiz `id`: its list entries and its file. Its stars, hearts and notes stay.
void deleteQuiz(Store &store, const QString &id);

} // namespace vastelo::myQuiz
