// The bank check: reads a category table, a set of question banks and the question pictures,
// and reports every fault with the file and the question (or table row) it is in, together
// with counts of books, chapters, questions and record forms.
//
// It runs over the embedded resources (":/banks", ":/dataImage") and over small fixture
// folders, so that each kind of fault can be shown to be caught.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace bankcheck {

// Everything the check reads, by file name.
struct Input {
    QString tableName = QStringLiteral("level0ccc.json");
    QByteArray table;                // the merged category table
    QMap<QString, QByteArray> banks; // bank file name ("common1.json") -> JSON text
    QMap<QString, QString> pictures; // picture file name under dataImage/ -> readable path
    bool hasSameImage = false;
    QByteArray sameImage; // dataImage/sameImage.json
};

struct Options {
    int minPerChapter = 10;       // questions a chapter must offer in the chapter list
    int minPerCommonChapter = 20; // the same for the six common-subject chapters
    int minPerEntrancePaper = 25; // the same for each entrance paper
    // The whole build: every trade book of the bank table, the common-subject book with its
    // six chapters, all 28 entrance papers, the logo and the 12 shared-picture entries.
    bool complete = true;
    // Counts only the chapters whose bank is in the input, and asks for no entrance paper's
    // bank, so that one bank can be checked against the whole category table.
    bool givenBanksOnly = false;
    // Decodes the picture file at a path; false when it is no picture. Decoding needs Qt Gui,
    // which this library does not link, so the caller supplies it; unset, pictures are not
    // decoded.
    std::function<bool(const QString &path)> pictureReadable;
    // Single-answer questions a bank must hold before its answer spread and its share of
    // right options that are the longest are judged; a handful of questions says nothing.
    int minForFigures = 20;
    // The share of a bank's single-answer questions that one answer letter may hold, and the
    // share in which the right option may be the one longest option, in percent.
    int maxAnswerLetterPercent = 40;
    int maxLongestRightPercent = 35;
};

// One fault: `rule` is a stable name for the kind of fault ("duplicate-n", "r-empty-option"),
// for tools and tests to select by; `message` names the file and the question or row.
struct Fault {
    QString rule;
    QString message;
};

struct Report {
    std::vector<Fault> faults; // in the order found
    QStringList messages() const;
    QMap<QString, int>
        counts; // "books 丙級檢定題庫", "questions 共同科目", "form multi-answer", ...
    // Per bank, in file-name order: the answer letters of its single-answer questions and how
    // often the right option is the one longest option.
    QStringList figures;
    QString summary() const; // the counts, one per line, in a stable order, then the figures
};

// Reads a bank folder (every *.json; "level0ccc.json" is the table) and a picture folder
// (every file; "sameImage.json" is the shared-picture table). Files of later folders replace
// files of the same name from earlier ones, so a fixture can overlay a base set.
Input readFolders(const QStringList &bankDirs, const QStringList &pictureDirs);

Report check(const Input &input, const Options &options = {});

// A bank or table file's JSON text as an array; nothing, with a "json-syntax" fault giving the
// line or a "json-not-array" fault, when it is not one.
std::optional<QJsonArray> parseArray(const QString &file, const QByteArray &text,
                                     std::vector<Fault> &faults);

// The books of the bank table: category, book title, chapter-code prefix (bank file name).
struct TradeBook {
    const char *category;
    const char *book;
    const char *prefix;
};
extern const TradeBook kTradeBooks[20];
QStringList entranceKeys(); // the 28 fixed keys of the entrance papers

} // namespace bankcheck
