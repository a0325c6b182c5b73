// Reading an official question paper: its text, page by page, into bank records.
//
// The form: a heading "工作項目 NN：TITLE" starts a chapter (work item), also at the end of a
// running header ("07700 烘焙食品 丙級 工作項目01：TITLE", which repeats the chapter under way
// on its later pages); each question reads
// "NUMBER. (ANSWER) QUESTION①OPTION②OPTION③OPTION④OPTION", where ANSWER is one digit 1 to 4 or
// several ("(134)") for a question with several right options, and a question may wrap over
// lines and pages. Numbers run from 1 in every chapter. Lines that repeat at the top or the
// bottom of the pages (running headers and footers), page numbers there, and the table's own
// column headings are skipped. Nothing is guessed: what does not fit the form is a problem
// with its page and line.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace bank {

struct PaperProblem {
    int page = 0;     // from 1
    int line = 0;     // from 1, within the page
    int question = 0; // the question's number, 0 when the problem is outside a question
    QString message;
};

struct PaperChapter {
    int number = 0; // NN of the heading
    QString title;
    QString code; // chapter code of its records (Z)
    int questions = 0;
};

struct Paper {
    QJsonArray records; // Q, A to D, R, Z, N, in paper order
    std::vector<PaperChapter> chapters;
    std::vector<PaperProblem> problems;
};

/// Reads the pages of a paper. A chapter's code is `code` + "_" + NN; a paper without any
/// heading is one chapter whose code is `code` itself. Records are only meaningful when
/// `problems` is empty.
Paper readPaper(const QStringList &pages, const QString &code);

/// The pages of a paper's plain text, which separates pages by form feeds.
QStringList splitPages(const QString &text);

/// The pages of a PDF as text, through poppler; nothing (with `error` set) when the file cannot
/// be opened, is locked or holds no text.
std::optional<QStringList> pdfPages(const QString &path, QString &error);

} // namespace bank
