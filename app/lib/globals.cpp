#include "lib/globals.h"

#include <QJsonValue>

namespace vastelo {

namespace {
// Category fields are texts; a number (a chapter code written as a number) is kept as its text.
QString textField(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QString::fromUtf8(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}
}  // namespace

CategoryRecord CategoryRecord::fromJson(const QJsonObject &o)
{
    CategoryRecord r;
    r.A = textField(o, "A");
    r.B = textField(o, "B");
    r.C = textField(o, "C");
    r.P = textField(o, "P");
    r.Title = textField(o, "Title");
    r.subtitle = textField(o, "subtitle");
    r.version = textField(o, "版本");
    return r;
}

QJsonObject CategoryRecord::toJson() const
{
    QJsonObject o{{"A", A}, {"B", B}, {"C", C}, {"P", P}, {"Title", Title}};
    if (!subtitle.isEmpty())
        o.insert("subtitle", subtitle);
    if (!version.isEmpty())
        o.insert(QStringLiteral("版本"), version);
    return o;
}

}  // namespace vastelo
