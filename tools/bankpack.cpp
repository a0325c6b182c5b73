// Build-time helper: packs question banks into the compact form the app decodes them from.
//   bankpack OUT BANK.json...
// Each bank is named after its file without ".json". A file that is not a JSON array is left
// out of the pack (with a warning), so the app reads that bank's own text as it would without
// a pack.

#include "bank/bankPack.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 1) {
        std::fprintf(stderr, "usage: bankpack OUT BANK.json...\n");
        return 2;
    }
    std::vector<std::pair<QString, QJsonArray>> banks;
    for (const QString &path : args.mid(1)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bankpack: cannot read %s\n", qPrintable(path));
            return 1;
        }
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        if (!doc.isArray()) {
            std::fprintf(stderr, "bankpack: warning: %s is not a JSON array (%s), left out\n",
                         qPrintable(path), qPrintable(err.errorString()));
            continue;
        }
        banks.emplace_back(QFileInfo(path).completeBaseName(), doc.array());
    }
    QSaveFile out(args.first());
    const QByteArray pack = vastelo::BankPack::encode(banks);
    if (!out.open(QIODevice::WriteOnly) || out.write(pack) != pack.size() || !out.commit()) {
        std::fprintf(stderr, "bankpack: cannot write %s\n", qPrintable(args.first()));
        return 1;
    }
    return 0;
}
