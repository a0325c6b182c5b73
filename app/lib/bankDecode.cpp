/*
 * Decodes a bank's JSON text into Question records with simdjson. decodeBank() parses the array
 * and passes its objects to decodeRecord(), which finds each key through fieldOf() and fills the
 * typed fields. What those fields cannot reproduce goes through toQJson() into the question's
 * extra fields, so that saving keeps it. Parsed elements point into the shared parser's buffers,
 * so everything kept is copied out before the next parse.
 */
#include "lib/bankDecode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <simdjson.h>
#include <string_view>

namespace vastelo {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Converts a value with all it contains, calling itself for nested arrays and objects. The
// value_unsafe() calls skip the error check, which holds only because each case has already
// established the type.
QJsonValue toQJson(element e)
{
    switch (e.type()) {
    case element_type::ARRAY: {
        QJsonArray a;
        const simdjson::dom::array items = e.get_array().value_unsafe();
        for (element item : items)
            a.append(toQJson(item));
        return a;
    }
    case element_type::OBJECT: {
        QJsonObject o;
        const simdjson::dom::object fields = e.get_object().value_unsafe();
        for (auto field : fields)
            o.insert(text(field.key), toQJson(field.value));
        return o;
    }
    case element_type::INT64:
        // Kept as an integer, since a double would round values beyond 2^53.
        return QJsonValue(qint64(e.get_int64().value_unsafe()));
    case element_type::UINT64:
        // simdjson reports this type only for integers above the signed 64-bit range, so qint64
        // cannot hold them and a double holds them approximately.
        return QJsonValue(double(e.get_uint64().value_unsafe()));
    case element_type::DOUBLE:
        return QJsonValue(e.get_double().value_unsafe());
    case element_type::STRING:
        return QJsonValue(text(e.get_string().value_unsafe()));
    case element_type::BOOL:
        return QJsonValue(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

// The text fields of a record, by name; Z and SE are handled on their own.
enum class Field {
    Q,
    A,
    B,
    C,
    D,
    E,
    F,
    R,
    N,
    QQ,
    RR,
    Link,
    Subject,
    EN,
    Y,
    From,
    FileName,
    Z,
    SE,
    Other
};

// The match is exact and case-sensitive: "link" is not "Link" and ends up as Other, kept among the
// extra fields.
Field fieldOf(std::string_view key)
{
    static const std::pair<std::string_view, Field> kFields[] = {
        {"Q", Field::Q},
        {"A", Field::A},
        {"B", Field::B},
        {"C", Field::C},
        {"D", Field::D},
        {"E", Field::E},
        {"F", Field::F},
        {"R", Field::R},
        {"N", Field::N},
        {"QQ", Field::QQ},
        {"RR", Field::RR},
        {"Link", Field::Link},
        {"科目", Field::Subject},
        {"EN", Field::EN},
        {"Y", Field::Y},
        {"From", Field::From},
        {"fileName", Field::FileName},
        {"Z", Field::Z},
        {"SE", Field::SE},
    };
    for (const auto &[name, field] : kFields) {
        if (name == key)
            return field;
    }
    return Field::Other;
}

// Null means the field is not an optional one; decodeRecord() then tries requiredField().
std::optional<QString> *optionalField(Question &q, Field f)
{
    switch (f) {
    case Field::E:
        return &q.E;
    case Field::F:
        return &q.F;
    case Field::QQ:
        return &q.QQ;
    case Field::RR:
        return &q.RR;
    case Field::Link:
        return &q.Link;
    case Field::Subject:
        return &q.subject;
    case Field::EN:
        return &q.EN;
    case Field::Y:
        return &q.Y;
    case Field::From:
        return &q.From;
    case Field::FileName:
        return &q.fileName;
    default:
        return nullptr;
    }
}

QString *requiredField(Question &q, Field f)
{
    switch (f) {
    case Field::Q:
        return &q.Q;
    case Field::A:
        return &q.A;
    case Field::B:
        return &q.B;
    case Field::C:
        return &q.C;
    case Field::D:
        return &q.D;
    case Field::R:
        return &q.R;
    case Field::N:
        return &q.N;
    case Field::Z:
        return &q.Z;
    default:
        return nullptr;
    }
}

bool isNumber(element_type t)
{
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

Question decodeRecord(simdjson::dom::object o)
{
    Question q;
    QJsonObject extra;
    for (auto field : o) {
        const Field f = fieldOf(field.key);
        const element v = field.value;
        const element_type type = v.type();
        if (f == Field::Other) {
            extra.insert(text(field.key), toQJson(v));
            continue;
        }
        if (f == Field::SE) {
            // A number is given back from the typed field; a text must be kept as written.
            if (isNumber(type)) {
                q.SE = toQJson(v).toDouble();
                continue;
            }
            const QJsonValue se = toQJson(v);
            extra.insert(QStringLiteral("SE"), se);
            q.SE.reset();
            // The text "0.8" sets SE to 0.8 while the extra fields keep the string; text that is
            // no number leaves SE unset.
            if (se.isString()) {
                bool ok = false;
                const double d = se.toString().toDouble(&ok);
                if (ok)
                    q.SE = d;
            }
            continue;
        }
        const bool isText = type == element_type::STRING;
        // A value that is neither text nor number becomes a null QJsonValue here, for which
        // jsonText() gives an empty string.
        const QString value = isText ? text(v.get_string().value_unsafe())
                                     : jsonText(isNumber(type) ? toQJson(v) : QJsonValue());
        if (std::optional<QString> *opt = optionalField(q, f)) {
            // A null or boolean leaves an optional field absent, whereas a required field becomes
            // empty text.
            if (isText || isNumber(type))
                *opt = value;
            else
                opt->reset();
        } else if (QString *req = requiredField(q, f)) {
            *req = value;
        }
        // What a text field cannot say: its JSON type, and for Z that it was there at all.
        const bool keep = !isText || (f == Field::Z && value.isEmpty());
        // For example, a numeric N of 12 fills the typed field with its text and is also kept here
        // as a number, so it is not saved as a string.
        if (keep)
            extra.insert(text(field.key), toQJson(v));
    }
    if (!extra.isEmpty())
        q.setExtraFields(std::move(extra));
    return q;
}

} // namespace

std::optional<std::vector<Question>> decodeBank(const QByteArray &json)
{
    // One parser for the run: it keeps its buffers, so later banks decode without allocating.
    static simdjson::dom::parser parser;
    element doc;
    // The parser is shared, so calls must not overlap. simdjson copies the input when it lacks the
    // padding it needs, so the byte array needs none.
    if (parser.parse(json.constData(), std::size_t(json.size())).get(doc) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::array array;
    // A root that is not an array fails the whole decode, while an empty array gives an empty
    // vector.
    if (doc.get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    std::vector<Question> out;
    out.reserve(array.size());
    for (element item : array) {
        simdjson::dom::object o;
        // Items that are not objects are skipped, so the result can be shorter than the array and
        // positions may shift.
        if (item.get_object().get(o) == simdjson::SUCCESS)
            out.push_back(decodeRecord(o));
    }
    return out;
}

} // namespace vastelo
