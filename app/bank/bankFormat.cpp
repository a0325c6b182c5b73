/*
 * Serialises question records to text by hand, because Qt's own writer would sort each object's
 * keys, and derives record identifiers from the paper key that a file name yields.
 */
#include "bank/bankFormat.h"

#include "bank/bankCheck.h"
#include "bank/question.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace vastelo::bankformat {

const QStringList &fieldOrder()
{
    static const QStringList order = {"Q",    "A",  "B", "C",    "D",       "E",  "F",
                                      "R",    "Z",  "N", "QQ",   "RR",      "SE", "Link",
                                      "科目", "EN", "Y", "From", "fileName"};
    return order;
}

namespace {
// A single value as compact JSON, through Qt's writer so that escaping is its own.
QByteArray valueText(const QJsonValue &value)
{
    // A JSON document holds only an array or object at top level, so the value is wrapped in an
    // array and the brackets cut off: ["A"] becomes "A".
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}
} // namespace

QByteArray writeBank(const QJsonArray &records)
{
    QByteArray out = "[\n";
    for (qsizetype i = 0; i < records.size(); ++i) {
        // An element that is not an object turns into an empty one here and is written as {}.
        const QJsonObject record = records.at(i).toObject();
        QStringList keys;
        for (const QString &key : fieldOrder())
            if (record.contains(key))
                keys << key;
        // Keeps unlisted fields from being lost; keys() returns them sorted, so the output is
        // repeatable.
        for (const QString &key : record.keys())
            if (!fieldOrder().contains(key))
                keys << key;
        out += '{';
        for (qsizetype k = 0; k < keys.size(); ++k) {
            if (k > 0)
                out += ", ";
            out += valueText(keys.at(k)) + ": " + valueText(record.value(keys.at(k)));
        }
        // The last record takes no comma; an empty array gives just the two bracket lines.
        out += i + 1 < records.size() ? "},\n" : "}\n";
    }
    out += "]\n";
    return out;
}

QString questionId(const QJsonObject &record, const QString &paperKey)
{
    const QString n = jsonText(record.value(QStringLiteral("N")));
    return paperKey.isEmpty() ? n : paperKey + QLatin1Char('_') + n;
}

QString paperKeyOf(const QString &fileName)
{
    // Drops the folder and only the last suffix, so "x/a.b.json" is looked up as "a.b".
    const QString stem = QFileInfo(fileName).completeBaseName();
    return bankcheck::entranceKeys().contains(stem) ? stem : QString();
}

} // namespace vastelo::bankformat
