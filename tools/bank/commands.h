// The commands of vastelo-bank. Each takes its arguments after the command's name, writes
// results to `out` and problems to `err`, and returns the exit status: 0 done, 1 faults found
// (nothing written), 2 bad usage or unreadable input.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace bank {

constexpr int kOk = 0;
constexpr int kFaults = 1;
constexpr int kUsage = 2;

int runImport(const QStringList &args, QTextStream &out, QTextStream &err);
int runCheck(const QStringList &args, QTextStream &out, QTextStream &err);
int runDiff(const QStringList &args, QTextStream &out, QTextStream &err);
int runAnswers(const QStringList &args, QTextStream &out, QTextStream &err);

/// The whole --help text.
QString usage();

} // namespace bank
