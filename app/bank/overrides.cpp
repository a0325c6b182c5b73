/*
 * Finds the override map between two versions of a bank, and applies such a map. diff() indexes
 * both versions by question id, compares the shared questions field by field as text, and then
 * checks for new and moved questions; whatever a map cannot express goes to the problems instead.
 * applyMap() goes the other way, from records and map to the questions that remain. sameRecord()
 * compares two questions by the same reading of values as diff(), so the results of both can be
 * held against each other.
 */
#include "bank/overrides.h"

#include "bank/bankFormat.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vastelo::overrides {

// Question::applyOverride() reads these same keys. A field added only here would be written by
// diff() and then have no effect when applied.
const QStringList &fields()
{
    static const QStringList list = {"QQ", "Q", "A", "B",  "C",  "D",
                                     "E",  "F", "R", "RR", "SE", "Link"};
    return list;
}

namespace {

const QString kDeleted = QStringLiteral("#");

// A value compared as the app reads it: a number as its decimal text, absent as nothing.
std::optional<QString> fieldText(const QJsonObject &record, const QString &field)
{
    const auto it = record.constFind(field);
    if (it == record.constEnd())
        return std::nullopt;
    if (field == QLatin1String("SE") && (it->isString() || it->isDouble())) {
        bool ok = false;
        const double value = jsonText(*it).toDouble(&ok);
        if (ok)
            return QString::number(value, 'g', 17);
    }
    return jsonText(*it);
}

struct Indexed {
    QHash<QString, int> byId; // id -> index in the bank
    QStringList order;        // ids in bank order
};

// Records without an N and repeated ids are reported and left out, so `order` holds each id once
// and the first record with an id is the one compared. Record numbers in messages count from 1.
Indexed index(const BankRecords &bank, QStringList &problems)
{
    Indexed result;
    for (qsizetype i = 0; i < bank.records.size(); ++i) {
        const QJsonObject record = bank.records.at(i).toObject();
        const QString id = bankformat::questionId(record, bank.paperKey);
        if (!bank.records.at(i).isObject() || jsonText(record.value("N")).isEmpty()) {
            problems << QStringLiteral("%1: record %2 has no N").arg(bank.name).arg(i + 1);
            continue;
        }
        if (result.byId.contains(id)) {
            problems << QStringLiteral("%1: question %2 appears twice").arg(bank.name, id);
            continue;
        }
        result.byId.insert(id, int(i));
        result.order << id;
    }
    return result;
}

bool removed(const QJsonObject &record)
{
    return jsonText(record.value(QStringLiteral("R"))) == kDeleted;
}

} // namespace

Diff diff(const BankRecords &before, const BankRecords &after)
{
    Diff result;
    const Indexed old = index(before, result.problems);
    const Indexed now = index(after, result.problems);
    static const QRegularExpression answer(QStringLiteral("^(#|[A-F]+)$"));
    const QSet<QString> overridable(fields().begin(), fields().end());

    for (const QString &id : old.order) {
        const QJsonObject was = before.records.at(old.byId.value(id)).toObject();
        const QString where = QStringLiteral("%1: question %2").arg(after.name, id);
        if (!now.byId.contains(id)) {
            // A question whose R was already "#" is dropped by applyMap() without an entry, so its
            // disappearance needs none.
            if (!removed(was))
                result.map.insert(id, QJsonObject{{QStringLiteral("R"), kDeleted}});
            continue;
        }
        const QJsonObject is = after.records.at(now.byId.value(id)).toObject();
        QJsonObject entry;
        // The keys of both versions, so that a field found in only one of them is compared too.
        QStringList keys = was.keys() + is.keys();
        keys.removeDuplicates();
        for (const QString &field : keys) {
            const std::optional<QString> a = fieldText(was, field), b = fieldText(is, field);
            if (a == b)
                continue;
            if (!overridable.contains(field)) {
                result.problems << where + QStringLiteral(": %1 changed, which an override "
                                                          "cannot change")
                                               .arg(field);
            } else if (!b) {
                result.problems << where + QStringLiteral(": %1 was removed, which an override "
                                                          "cannot do (an empty text can replace "
                                                          "it)")
                                               .arg(field);
            } else if (field == QLatin1String("R") && !answer.match(*b).hasMatch()) {
                result.problems << where + QStringLiteral(": R \"%1\" cannot be served: an "
                                                          "override's R is \"#\" or option "
                                                          "letters A to F")
                                               .arg(*b);
            } else {
                // SE keeps its JSON type; the other fields are written as text, so a number 12
                // becomes "12".
                entry.insert(field,
                             field == QLatin1String("SE") ? is.value(field) : QJsonValue(*b));
            }
        }
        if (!entry.isEmpty())
            result.map.insert(id, entry);
    }

    // What stays must stay in its order; new questions cannot be added.
    QStringList kept;
    for (const QString &id : now.order) {
        if (old.byId.contains(id))
            kept << id;
        else
            result.problems << QStringLiteral("%1: question %2 is new; an override can only "
                                              "change or remove the questions a bank has")
                                   .arg(after.name, id);
    }
    QStringList oldKept;
    for (const QString &id : old.order)
        if (now.byId.contains(id))
            oldKept << id;
    // Both lists hold exactly the ids the two versions share, each once, so they are equally long
    // and one index serves both. Only the first difference is reported, since one moved question
    // shifts those after it: from 1, 2, 3 to 3, 1, 2 each position differs, and question 3 is
    // named.
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept.at(i) != oldKept.at(i)) {
            result.problems << QStringLiteral("%1: question %2 moved; an override cannot "
                                              "change the order of a bank")
                                   .arg(after.name, kept.at(i));
            break;
        }
    return result;
}

std::vector<Question> applyMap(const BankRecords &bank, const QJsonObject &map)
{
    std::vector<Question> out;
    for (const QJsonValue &value : bank.records) {
        const QJsonObject record = value.toObject();
        Question q = Question::fromJson(record);
        const QJsonValue entry = map.value(bankformat::questionId(record, bank.paperKey));
        // An id without an entry gives an undefined value, which is no object, and the question
        // stays as it is. One whose own R is "#" is still left out below.
        if (entry.isObject())
            q.applyOverride(entry.toObject());
        if (q.R != kDeleted)
            out.push_back(std::move(q));
    }
    return out;
}

// Compares what toJson() writes, over the keys of both. As toJson() writes Q, A to D, R and N even
// when empty, a record lacking one of these equals a record where it is empty.
bool sameRecord(const Question &a, const Question &b)
{
    const QJsonObject x = a.toJson(), y = b.toJson();
    QStringList keys = x.keys() + y.keys();
    keys.removeDuplicates();
    for (const QString &key : keys)
        if (fieldText(x, key) != fieldText(y, key))
            return false;
    return true;
}

} // namespace vastelo::overrides
