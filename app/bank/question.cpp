/*
 * Converts a question between JSON and typed fields. fromJson() keeps the whole source object in
 * m_rest beside the fields it reads, and toJson() starts from that object and writes the fields
 * over it, so unknown keys and unchanged number forms survive the round trip. applyOverride()
 * changes only the typed fields, and the change reaches the JSON through toJson().
 */
#include "bank/question.h"

namespace vastelo {

// A whole number is written without point or exponent, so 12.0 gives "12", and 0.5 gives "0.5".
// Null, booleans, arrays and objects give an empty text.
QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 14);
    }
    return {};
}

namespace {
// Unlike jsonText(), tells a missing field from an empty one; a value that is neither text nor
// number counts as missing.
std::optional<QString> optionalText(const QJsonObject &o, const QString &key)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || !(it->isString() || it->isDouble()))
        return std::nullopt;
    return jsonText(*it);
}

const QString kSubject = QStringLiteral("科目");
} // namespace

Question Question::fromJson(const QJsonObject &o)
{
    Question q;
    q.m_rest = o;
    q.Q = jsonText(o.value("Q"));
    q.A = jsonText(o.value("A"));
    q.B = jsonText(o.value("B"));
    q.C = jsonText(o.value("C"));
    q.D = jsonText(o.value("D"));
    q.E = optionalText(o, "E");
    q.F = optionalText(o, "F");
    q.R = jsonText(o.value("R"));
    q.Z = jsonText(o.value("Z"));
    q.N = jsonText(o.value("N"));
    q.QQ = optionalText(o, "QQ");
    q.RR = optionalText(o, "RR");
    q.Link = optionalText(o, "Link");
    q.subject = optionalText(o, kSubject);
    q.EN = optionalText(o, "EN");
    q.Y = optionalText(o, "Y");
    q.From = optionalText(o, "From");
    q.fileName = optionalText(o, "fileName");
    if (o.value("SE").isDouble())
        q.SE = o.value("SE").toDouble();
    else if (o.value("SE").isString()) {
        // Text that is no number leaves SE unset, and toJson() then drops the key.
        bool ok = false;
        const double v = o.value("SE").toString().toDouble(&ok);
        if (ok)
            q.SE = v;
    }
    return q;
}

QJsonObject Question::toJson() const
{
    QJsonObject o = m_rest;
    auto put = [&o](const QString &key, const QString &value) {
        // Keep a number a number when its text did not change.
        const QJsonValue old = o.value(key);
        // An N of 12 read as "12" stays the number 12; changed to "13", it is written as text.
        if (old.isDouble() && jsonText(old) == value)
            return;
        o.insert(key, value);
    };
    auto putOptional = [&](const QString &key, const std::optional<QString> &value) {
        if (value)
            put(key, *value);
        else
            o.remove(key);
    };
    put("Q", Q);
    put("A", A);
    put("B", B);
    put("C", C);
    put("D", D);
    putOptional("E", E);
    putOptional("F", F);
    put("R", R);
    if (!Z.isEmpty() || o.contains("Z"))
        put("Z", Z);
    put("N", N);
    putOptional("QQ", QQ);
    putOptional("RR", RR);
    putOptional("Link", Link);
    putOptional(kSubject, subject);
    putOptional("EN", EN);
    putOptional("Y", Y);
    putOptional("From", From);
    putOptional("fileName", fileName);
    if (SE) {
        // An SE given as "1.50" keeps that text while the value is 1.5; any other value replaces
        // it as a number.
        if (!(o.value("SE").isString() && o.value("SE").toString().toDouble() == *SE))
            o.insert("SE", *SE);
    } else {
        o.remove("SE");
    }
    return o;
}

QString Question::option(QChar letter) const
{
    switch (letter.unicode()) {
    case 'A':
        return A;
    case 'B':
        return B;
    case 'C':
        return C;
    case 'D':
        return D;
    case 'E':
        return E.value_or(QString());
    case 'F':
        return F.value_or(QString());
    default:
        return {};
    }
}

// A key's presence decides: an empty text in `o` clears the field, while a missing key leaves it
// alone. An SE that does not parse as a number leaves the old one. The keys match
// overrides::fields(), and the two lists have to change together.
void Question::applyOverride(const QJsonObject &o)
{
    auto text = [&o](const char *key, QString &field) {
        if (o.contains(QLatin1String(key)))
            field = jsonText(o.value(QLatin1String(key)));
    };
    auto opt = [&o](const char *key, std::optional<QString> &field) {
        if (o.contains(QLatin1String(key)))
            field = jsonText(o.value(QLatin1String(key)));
    };
    opt("QQ", QQ);
    text("Q", Q);
    text("A", A);
    text("B", B);
    text("C", C);
    text("D", D);
    opt("E", E);
    opt("F", F);
    text("R", R);
    opt("RR", RR);
    opt("Link", Link);
    if (o.contains("SE")) {
        bool ok = false;
        const double v = jsonText(o.value("SE")).toDouble(&ok);
        if (ok)
            SE = v;
    }
}

} // namespace vastelo
