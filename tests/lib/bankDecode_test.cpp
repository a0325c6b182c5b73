// Bank decoding straight into records, from the JSON text and from the compact form the build
// makes of it: every record must come out as Question::fromJson() makes it from Qt's own JSON
// reader, typed fields and round trip alike.

#include "bank/bankPack.h"
#include "lib/bankDecode.h"
#include "lib/inputData.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QResource>
#include <cstring>
#include <functional>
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

void expectSame(const std::optional<std::vector<Question>> &decoded, const QByteArray &text,
                const std::string &where)
{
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

void expectSame(const QByteArray &text, const std::string &where)
{
    expectSame(decodeBank(text), text, where);
}

// A pack of the one bank "b" made of `text`, and its records.
struct OnePack {
    QByteArray bytes;
    std::unique_ptr<BankPack> pack;
    explicit OnePack(const QByteArray &text)
        : bytes(BankPack::encode({{"b", QJsonDocument::fromJson(text).array()}})),
          pack(BankPack::open(bytes))
    {}
};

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
    for (const char *record : records) {
        const QByteArray text = QByteArray("[") + record + "]";
        expectSame(text, record);
        const OnePack p(text);
        ASSERT_TRUE(p.pack) << record;
        expectSame(p.pack->decode("b"), text, std::string("packed: ") + record);
    }
    // All of them in one bank, where the packed texts and kept fields are shared.
    QByteArray all = "[";
    for (const char *record : records)
        all += QByteArray(record) + ",";
    all += R"({"Q":"甲？","N":12,"Z":""}, "not a record"])";
    const OnePack p(all);
    ASSERT_TRUE(p.pack);
    expectSame(p.pack->decode("b"), all, "packed together");
}

TEST(BankPack, HoldsEachBankUnderItsName)
{
    const QByteArray one = R"([{"Q":"一","N":"1"},{"Q":"二","N":2}])";
    const QByteArray two = R"([{"Q":"二","N":"x"}])";
    const QByteArray bytes = BankPack::encode({{"second", QJsonDocument::fromJson(two).array()},
                                               {"first", QJsonDocument::fromJson(one).array()},
                                               {"empty", QJsonArray()}});
    const std::unique_ptr<BankPack> pack = BankPack::open(bytes);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->names(), (QStringList{"empty", "first", "second"}));
    expectSame(pack->decode("first"), one, "first");
    expectSame(pack->decode("second"), two, "second");
    const std::optional<std::vector<Question>> empty = pack->decode("empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(pack->contains("third"));
    EXPECT_FALSE(pack->decode("third"));
    EXPECT_FALSE(pack->decode(""));
}

// The header's counts, as the pack lays them out: magic, version, banks, records, texts, kept
// fields, UTF-16 units, bytes of kept fields.
quint32 headerField(const QByteArray &pack, int k)
{
    quint32 v;
    std::memcpy(&v, pack.constData() + 4 * k, 4);
    return v;
}
void setHeaderField(QByteArray &pack, int k, quint32 v)
{
    std::memcpy(pack.data() + 4 * k, &v, 4);
}

TEST(BankPack, BytesThatAreNoCompletePackAreRefused)
{
    const QByteArray good = BankPack::encode(
        {{"b", QJsonDocument::fromJson(R"([{"Q":"題目","N":1,"x":true},{"Q":"二"}])").array()}});
    ASSERT_TRUE(BankPack::open(good));
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    const Case cases[] = {
        {"empty", [](QByteArray &b) { b.clear(); }},
        {"cut short", [](QByteArray &b) { b.chop(8); }},
        {"bytes after it", [](QByteArray &b) { b.append(8, '\0'); }},
        {"header only", [](QByteArray &b) { b.truncate(32); }},
        {"other magic", [](QByteArray &b) { b[0] = 'X'; }},
        {"other version", [](QByteArray &b) { setHeaderField(b, 1, 2); }},
        {"more records than bytes", [](QByteArray &b) { setHeaderField(b, 3, 1000); }},
        // Four units fewer and eight bytes more of kept fields keep the size: the texts then
        // run past the end of their table.
        {"texts past their table",
         [](QByteArray &b) {
             setHeaderField(b, 6, headerField(b, 6) - 4);
             setHeaderField(b, 7, headerField(b, 7) + 8);
         }},
    };
    for (const Case &c : cases) {
        QByteArray bytes = good;
        bytes.detach();
        c.damage(bytes);
        EXPECT_FALSE(BankPack::open(bytes)) << c.what;
    }
    // An odd start address cannot hold UTF-16 texts in place.
    const QByteArray shifted = "x" + good;
    EXPECT_FALSE(BankPack::open(QByteArrayView(shifted.constData() + 1, good.size())));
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

// The app reads the banks from the pack that the build makes of the embedded texts: it must
// hold every bank, and give every field of every record as the text does.
TEST(BankPack, EveryEmbeddedBankComesFromThePackAsFromItsText)
{
    inputData::setBankFolder({});
    QResource packed(":/banks/banks.pack");
    ASSERT_TRUE(packed.isValid());
    // A copy, which starts on an even address wherever the pack lies among the resources.
    const QByteArray bytes(reinterpret_cast<const char *>(packed.data()), packed.size());
    const std::unique_ptr<BankPack> pack = BankPack::open(bytes);
    ASSERT_TRUE(pack) << "the embedded pack does not open";
    QStringList names = QDir(":/banks").entryList({"*.json"}, QDir::Files, QDir::Name);
    names.removeAll("level0ccc.json");
    names.replaceInStrings(".json", "");
    EXPECT_EQ(pack->names(), names);
    for (const QString &name : names) {
        QFile f(":/banks/" + name + ".json");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        expectSame(inputData::bank(name), f.readAll(), "bank " + name.toStdString());
    }
}

} // namespace
