// Bank decoding straight into records: every record must come out as Question::fromJson()
// makes it from Qt's own JSON reader, typed fields and round trip alike.

#include "lib/bankDecode.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vastelo;

namespace {

// Every typed field, written out so that a difference names the field.
QString describe(const Question &q)
{
    auto opt = [](const std::optional<QString> &s) { return s ? "<" + *s + ">" : "-"; };
    return QStringList{"Q=" + q.Q,
                       "A=" + q.A,
                       "B=" + q.B,
                       "C=" + q.C,
                       "D=" + q.D,
                       "E=" + opt(q.E),
                       "F=" + opt(q.F),
                       "R=" + q.R,
                       "Z=" + q.Z,
                       "N=" + q.N,
                       "QQ=" + opt(q.QQ),
                       "RR=" + opt(q.RR),
                       "Link=" + opt(q.Link),
                       "subject=" + opt(q.subject),
                       "EN=" + opt(q.EN),
                       "SE=" + (q.SE ? QString::number(*q.SE, 'g', 17) : "-"),
                       "Y=" + opt(q.Y),
                       "From=" + opt(q.From),
                       "fileName=" + opt(q.fileName)}
        .join(" | ");
}

std::string json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// What Qt's reader and Question::fromJson() make of a bank text.
std::vector<Question> viaQt(const QByteArray &text)
{
    std::vector<Question> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text).array()) {
        if (v.isObject())
            out.push_back(Question::fromJson(v.toObject()));
    }
    return out;
}

void expectSame(const QByteArray &text, const std::string &where)
{
    const std::optional<std::vector<Question>> decoded = decodeBank(text);
    ASSERT_TRUE(decoded) << where;
    const std::vector<Question> expected = viaQt(text);
    ASSERT_EQ(decoded->size(), expected.size()) << where;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(describe((*decoded)[i]).toStdString(), describe(expected[i]).toStdString())
            << where << ", record " << i;
        EXPECT_EQ(json((*decoded)[i].toJson()), json(expected[i].toJson()))
            << where << ", record " << i;
    }
}

TEST(BankDecode, RecordsComeOutAsFromQtsReader)
{
    const char *records[] = {
        R"({"Q":"甲？","A":"一","B":"二","C":"三","D":"四","R":"B","Z":"07700_1","N":"07700_1_1"})",
        R"({"Q":"q","A":"a","B":"b","C":"c","D":"d","R":"A","Z":7700,"N":12})",
        R"({"Q":"q","N":1.5,"Z":"","SE":"12"})",
        R"({"Q":"q","N":"x","SE":"not a number"})",
        R"({"Q":"q","N":"x","SE":3})",
        R"({"Q":"q","N":"x","SE":2.5,"E":"五","F":6})",
        R"({"Q":"q","N":"x","SE":true,"E":null,"F":false})",
        R"({"Q":true,"A":null,"B":[1],"C":{"x":1},"D":"","R":7,"N":"x"})",
        R"({"Q":"q","N":"x","科目":"餐旅概論","QQ":"題組","RR":"1","Link":"why","EN":"en"})",
        R"({"Q":"q","N":"x","Y":"quiz","From":"other","fileName":"f.json"})",
        R"({"Q":"q","N":"x","extra":{"nested":[1,"two",null,{"deep":false}]},"big":18446744073709551615})",
        R"({"Q":"tab\tand \"quotes\" \u3000 \ud83d\ude00","N":"x","neg":-42,"exp":1e300})",
        R"({})",
    };
    for (const char *record : records)
        expectSame(QByteArray("[") + record + "]", record);
}

TEST(BankDecode, ElementsThatAreNoRecordsAreSkipped)
{
    const std::optional<std::vector<Question>> d =
        decodeBank(R"([1, "text", null, [], {"Q":"kept","N":"1"}, true])");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->size(), 1u);
    EXPECT_EQ(d->front().Q, "kept");
}

TEST(BankDecode, TextsThatAreNoStrictJsonArrayGiveNothing)
{
    const char *texts[] = {
        "",
        "{}",
        R"({"Q":"q"})",
        "[",
        R"([{"Q":"q"},])",   // trailing comma
        R"([{'Q':'q'}])",    // single quotes
        R"([{"Q":"q"}] [])", // two documents
        "\"just text\"",
    };
    for (const char *text : texts)
        EXPECT_FALSE(decodeBank(text)) << "input: " << text;
    const std::optional<std::vector<Question>> empty = decodeBank("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(BankDecode, EveryEmbeddedBankDecodesAsFromQtsReader)
{
    const QStringList names = QDir(":/banks").entryList({"*.json"}, QDir::Files);
    ASSERT_GT(names.size(), 30);
    for (const QString &name : names) {
        if (name == "level0ccc.json")
            continue; // the category table, not a bank
        QFile f(":/banks/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray text = f.readAll();
        ASSERT_FALSE(viaQt(text).empty()) << name.toStdString();
        expectSame(text, name.toStdString());
    }
}

} // namespace
