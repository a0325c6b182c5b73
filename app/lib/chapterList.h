#pragma once

#include "lib/globals.h"
#include "lib/inputData.h"
#include "lib/question.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Store;

namespace vastelo::chapterList {

// The two books of "自訂題庫" and the book code they share.
inline const QString kMadeBook = QStringLiteral("我製作的試題");
inline const QString kDownloadedBook = QStringLiteral("我下載的試題");
inline const QString kCustomBookCode = QStringLiteral("myQuiz");

inline const QString kSelect2File = QStringLiteral("select2.json");
inline const QString kContinueFile = QStringLiteral("continueQuiz.json");
inline const QString kStatisticsFile = QStringLiteral("statistics.json");
inline const QString kMadeListFile = QStringLiteral("myQuizList.json");
inline const QString kDownloadedListFile = QStringLiteral("downloadedList.json");

/// One chapter row of the list: its category record, the custom quiz it stands for (empty for
/// bank chapters) and its question list as chapterQuestions() built it.
struct Chapter {
    CategoryRecord record;
    QString path; ///< custom chapters: the quiz's id ("我製作的試題") or code ("我下載的試題")
    QString code; ///< custom chapters: the quiz's share code, when it has one
    std::vector<Question> questions;
};

/// The chapters of a custom book, assembled from its quiz list and quiz files.
struct CustomBook {
    /// One record per run of questions of one quiz: A and Title the quiz's title (`title`, or
    /// `fileName` for downloads), B and C the book, P "myQuiz_" + id or code.
    std::vector<CategoryRecord> records;
    std::vector<QString> paths, codes; ///< per record: the quiz's id or code, its share code
    QuestionsByChapter questions;      ///< per record's P: the quiz's questions, tagged with Y
};

/// The quiz list file of a custom book, and the key and quiz file of one of its entries
/// ("myQuiz_" + id + ".json" or "downloadedQuiz_" + code + ".json").
QString quizListFile(const QString &book);
QString entryKey(const QString &book, const QJsonObject &entry);
QString quizFile(const QString &book, const QString &key);

/// Assembles the custom book `select1` of `select0`: reads its quiz list (missing: empty),
/// walks it from the last entry to the first and drops the entries whose quiz file is missing
/// or holds no question, saves the list back without them, and forms one chapter per run of
/// consecutive questions of the same quiz, in list order. A chapter's display data come from
/// the entry its run started with, so that two entries of the same quiz in a row (which merge
/// into one run) do not shift the titles of the chapters after them.
///
/// A list file that holds anything but a list is read as empty and left as it is, so that a
/// damaged list is never overwritten.
CustomBook assembleCustomBook(Store &store, const QString &select0, const QString &select1);

/// The book's code: "myQuiz" for the custom books, otherwise the P of the first record of
/// `ccc` in book `select1` of category `select0` (empty when there is none).
QString bookCode(const std::vector<CategoryRecord> &ccc, const QString &select0,
                 const QString &select1);

/// The faint second line under a chapter row's title: "試題代碼 : " and the share code of a
/// quiz that has one; on the desktop build the chapter's code P on every other chapter row;
/// otherwise empty (the title stays in the middle of the row).
QString rowSecondLine(const Chapter &chapter, bool desktop);

/// The book's bank version: the "版本" of the last record of `ccc` in book `select1` of
/// category `select0` that has a non-empty one, in table order; `current` when none has.
QString bookVersion(const std::vector<CategoryRecord> &ccc, const QString &select0,
                    const QString &select1, const QString &current);

/// The book's chapters: the records of `ccc`, in table order, of book `select1` in category
/// `select0` whose list in `byChapter` is not empty, each with its question list built by
/// chapterQuestions() (which may leave it empty: the row stays). The lists are moved out of
/// `byChapter`. Custom records take their path and code from `custom` when given.
std::vector<Chapter> bookChapters(const std::vector<CategoryRecord> &ccc, const QString &select0,
                                  const QString &select1, QuestionsByChapter &byChapter,
                                  const CustomBook *custom = nullptr);
/// The same, copying the book's lists out of `byChapter` and leaving it as it is.
std::vector<Chapter> bookChapters(const std::vector<CategoryRecord> &ccc, const QString &select0,
                                  const QString &select1, const QuestionsByChapter &byChapter);

/// The record files the counts are made from, as loaded (missing: empty).
struct RecordTables {
    QJsonObject pastExam, notebook, saveProgress;
    static RecordTables load(Store &store);
};

/// What a row shows of the user's records on its questions.
struct RowFigures {
    int hearts = 0;  ///< questions whose id has the value 1 in "pastExam.json"
    int notes = 0;   ///< questions whose id has an entry in "notebook.json"
    int stars = 0;   ///< sum of their stars in "saveProgress.json"
    int maximum = 0; ///< 3 per question
    bool operator==(const RowFigures &) const = default;
};

/// How many of `questions` have an entry in the notebook table.
int countNotes(const QJsonObject &notebook, const std::vector<Question> &questions);

/// The figures of every row: [0] the overall row (sums over the chapters), [k] chapter k.
std::vector<RowFigures> rowFigures(const std::vector<Chapter> &chapters,
                                   const RecordTables &records);

/// floor(100 x stars / maximum); 0 for a row without attainable stars.
int percent(const RowFigures &f);
/// The exact figure shown while the star record is pressed: stars + "/" + maximum.
QString exactFigure(const RowFigures &f);

/// The star summary file of a book: code + "_starCount.json".
QString starSummaryFile(const QString &bookCode);
/// The summary: `starCount` and `allStarCount` of the book, and the same keys followed by each
/// chapter's code for that chapter. `figures` is as rowFigures() gives it.
QJsonObject starSummary(const std::vector<Chapter> &chapters,
                        const std::vector<RowFigures> &figures);

/// The key of a book in "select2.json": category and book with no separator.
QString rowKey(const QString &select0, const QString &select1);
/// The row remembered for `key` (row number - 1); 0 when the file or the key is missing or
/// holds no whole number.
int rememberedRow(const std::optional<QJsonValue> &select2File, const QString &key);
/// Stores `row` under `key` in "select2.json", keeping the other books' rows.
void rememberRow(Store &store, const QString &key, int row);
/// The list index (0-based) of the row to scroll to the top for a remembered value v (row
/// number - 1, so the remembered row is at index v) in a list of `numRows` rows: index v - 2,
/// which is row number v - 1 and puts the remembered row third, when v >= 3 and the list has
/// at least v + 1 rows; nothing otherwise.
std::optional<int> scrollTopRow(int remembered, int numRows);

/// Whether the continue button is shown: "continueQuiz.json" holds a record whose `select1`
/// and `select0`, where present, are this book's and category's, and the category is not
/// "自訂題庫".
bool showsContinue(const std::optional<QJsonValue> &continueQuiz, const QString &select0,
                   const QString &select1);
/// Whether "statistics.json" holds a non-empty list under select0 + "_" + select1.
bool hasStatistics(const std::optional<QJsonValue> &statistics, const QString &select0,
                   const QString &select1);

/// The questions of a row: every chapter's list for row 0, chapter k's for row k.
std::vector<Question> rowQuestions(const std::vector<Chapter> &chapters, int row);
/// The stars panel's choice counts of a row: [i] = questions within the star limit i.
std::array<int, 3> starLimitCounts(const std::vector<Chapter> &chapters, int row,
                                   const QJsonObject &saveProgress);

/// Removes the downloaded quiz `code`: its entries in "downloadedList.json" (a list; anything
/// else is left alone) and its file "downloadedQuiz_" + code + ".json". Its stars, hearts and
/// notes stay. A file that cannot be removed is logged only.
void deleteDownloadedQuiz(Store &store, const QString &code);
/// Removes the quiz `key` (id or code) of a custom book the same way: its entries in the
/// book's list and its quiz file.
void deleteCustomQuiz(Store &store, const QString &book, const QString &key);

/// The size a text gets when it starts at `size` and, up to `maxSteps` times, loses `step`
/// while `measure(size)` exceeds `limit`.
double shrinkToFit(double size, double step, int maxSteps, double limit,
                   const std::function<double(double)> &measure);
/// A row label's size: from rowLabelSize x 0.88, 0.5 less up to 10 times while wider than
/// 220, and again up to 10 times while wider than 185 when a heart and a note count are shown.
double fitRowLabel(double rowLabelSize, bool bothCounts,
                   const std::function<double(double)> &widthAt);

/// Where one count of a row stands: its icon's centre, its text's left end and its touch
/// area (centre and width); all x positions in row units.
struct CountPlace {
    double iconX = 0, textX = 0, areaX = 0, areaWidth = 0;
};

/// The heart count and the note count of a row, laid out leftwards from `right` (where the
/// star record or the edit icon begins) by the measured widths of their texts ("x" + count),
/// each as its icon of `iconWidth`, one unit of space and its text, with `between` units
/// between the two: counts of any number of digits never run under the icon to their right.
/// A width of 0 means that count is not shown; the note count then stands where the heart
/// count would. Touch areas cover icon and text and are at least `minArea` wide.
struct CountLayout {
    std::optional<CountPlace> hearts, notes;
    double left = 0; ///< the left end of what is shown (`right` when nothing is)
};
CountLayout layoutCounts(double right, double heartTextWidth, double noteTextWidth,
                         double iconWidth = 14, double between = 6, double minArea = 40);

/// The star picture of the style in the key file `starType`: "images/star" + (2 x type + 1)
/// + ".png"; the first style for a value that is no whole number of at least 0.
QString starPicture(const std::optional<double> &starType);

} // namespace vastelo::chapterList
