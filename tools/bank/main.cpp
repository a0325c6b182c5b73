// vastelo-bank: the makers' tool for the question banks. See `vastelo-bank --help`.
#include "commands.h"

#include <QCoreApplication>
#include <cstdio>

// The text streams hold their output in a buffer and flush it when they are destroyed, so commands
// return their status up to here instead of calling exit().
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    QStringList args = app.arguments().mid(1);
    // Without a command the help goes to stderr with status kUsage; when asked for, it goes to
    // stdout with kOk.
    if (args.isEmpty()) {
        err << bank::usage();
        return bank::kUsage;
    }
    // Removes the command's name, so each command sees only its own arguments.
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        out << bank::usage();
        return bank::kOk;
    }
    if (command == QLatin1String("import"))
        return bank::runImport(args, out, err);
    if (command == QLatin1String("check"))
        return bank::runCheck(args, out, err);
    if (command == QLatin1String("diff"))
        return bank::runDiff(args, out, err);
    if (command == QLatin1String("answers"))
        return bank::runAnswers(args, out, err);
    err << "vastelo-bank: unknown command \"" << command << "\" (see vastelo-bank --help)\n";
    return bank::kUsage;
}
