// What the bank tool's tests share: running vastelo-bank, and writing papers as text and as
// PDF the way the official papers are printed.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace banktest {

struct Run {
    int status = -1; // exit status; -1 when the program did not end normally
    QString out, err;
};

/// Runs the built vastelo-bank with `args` to its end.
Run runTool(const QStringList &args);

/// A paper's pages as its plain-text form: pages separated by form feeds.
QString paperText(const QList<QStringList> &pages);
/// Writes the pages as a PDF with Qt's PDF writer: A4, Noto Sans CJK TC, one printed line for
/// each line given, so that the PDF's text is the same as the text form's.
bool writePaperPdf(const QString &path, const QList<QStringList> &pages);

bool writeText(const QString &path, const QByteArray &bytes);
QByteArray readText(const QString &path);

} // namespace banktest
