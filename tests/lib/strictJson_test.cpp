// The store's JSON reader: strict JSON only, every text of the standard's grammar accepted.

#include "lib/store.h"
#include "lib/strictJson.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string shown(const QByteArray &b)
{
    std::string out;
    for (char c : b) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Texts that are not JSON, after the kinds of the public JSON test suite's n_ cases; the
// first group is what Qt's own reader takes as data.
const QByteArray kInvalid[] = {
    // Accepted by QJsonDocument::fromJson.
    "[.2e-3]",
    "[1.]",
    "[2.e3]",
    "[0.e1]",
    "[-2.]",
    "[-01]",
    "[012]",
    "[-012]",
    "[1.e+3]",
    "[9.e+]",
    "[\"\\x00\"]",
    "[\"\\a\"]",
    "[\"\\'\"]",
    "[\"a\tb\"]",
    "[\"new\nline\"]",
    QByteArray("[\"a\x01\"]"),
    QByteArray("[\"\x1f\"]"),
    "[\"\\U0041\"]",
    "[-.123]",
    // Numbers.
    "[-]",
    "[+1]",
    "[1e]",
    "[1e+]",
    "[1.0e-]",
    "[0x1]",
    "[0x42]",
    "[Infinity]",
    "[-Infinity]",
    "[NaN]",
    "[1 000.0]",
    "[.123]",
    "[1eE2]",
    "[-1.0.]",
    "[0.3e]",
    "[- 1]",
    "[-foo]",
    "[1.2a-3]",
    "[Inf]",
    "[1ea]",
    "[0E]",
    "[0e+]",
    "[++1234]",
    "[1+2]",
    "[0_]",
    "[0.1.2]",
    "[1.5e+9999x]",
    "[\xef\xbc\x91]",
    // Strings.
    "[\"\\u00A\"]",
    "[\"\\uqqqq\"]",
    "[\"\\u\"]",
    "[\"abc]",
    "[\"\\\"]",
    "['single']",
    "[\"\\",
    "\"",
    "[\\u0020\"asd\"]",
    "[\"\xff\"]",
    "[\"\xe0\xff\"]",
    "[\"\xc0\xaf\"]",
    "[\"\xed\xa0\x80\"]",
    "[\"\xf4\x90\x80\x80\"]",
    "[\"\xe9\"]",
    "[\"\xf0\x9f\x98\"]",
    // Structure.
    "",
    " ",
    "[",
    "]",
    "[1,]",
    "[,1]",
    "[1,,2]",
    "{\"a\":1,}",
    "{\"a\" 1}",
    "{a:1}",
    "{\"a\":}",
    "{1:1}",
    "[1]x",
    "[1]]",
    "{}}",
    "[\"a\",\n4\n,1,",
    "[1;2]",
    "nul",
    "tru",
    "[True]",
    "/* c */[]",
    "[]//c",
    "\xef\xbb\xbf{}",
    "\xef\xbb\xbf",
    "[1] [2]",
    "{\"a\":\"b\"}#",
    QByteArray("[\0]", 3),
    "<.>",
    "[\"a\"\f]",
    "\xc2\xa0[]",
    "[*]",
    "{\"x\", null}",
    "[\"\": 1]",
    "{\"a\"::\"b\"}",
    "[1:2]",
    "{[]:1}",
    "{\"a\":\"a\" 123}",
    "[null, 1, \"1\", {}",
    "{\"a\":true} \"x\"",
    QByteArray("[]\0", 3),
    "{'a':0}",
    "{\"a\":/*c*/1}",
    QByteArray(100000, '['),
};

const QByteArray kValid[] = {
    "1",
    "-0",
    "0",
    "0.5e-3",
    "1E+2",
    "-1e-10",
    "123456789012345678901234567890",
    "\"x\"",
    "null",
    "true",
    "false",
    "[]",
    "{}",
    " [ 1 , { \"a\" : [ ] } ] \n\t\r",
    "\"\\u00e9\\ud83d\\ude00\\/\\b\\f\\n\\r\\t\\\"\\\\\"",
    "\"丙級檢定題庫\"",
    "\"😀\"",
    "{\"a\":1,\"a\":2}",
    "[\"\\u0000\"]",
    "\"\\udd1e\"",
    "[[[[[[[[[[]]]]]]]]]]",
    "{\"N\":\"1\",\"stars\":[1,2,3],\"ok\":null}",
};

TEST(StrictJson, RefusesWhatTheStandardRefuses)
{
    for (const QByteArray &text : kInvalid)
        EXPECT_FALSE(isStrictJson(text)) << shown(text.left(80));
}

TEST(StrictJson, AcceptsEveryFormOfTheGrammar)
{
    for (const QByteArray &text : kValid)
        EXPECT_TRUE(isStrictJson(text)) << shown(text);
    const QByteArray deep = QByteArray(400, '[') + QByteArray(400, ']');
    EXPECT_TRUE(isStrictJson(deep));
    EXPECT_FALSE(isStrictJson(deep, 399));
}

// Through the store: every invalid text is kept aside byte for byte and loads as nothing;
// the file is free for the next save, and the copy survives it.
TEST(StrictJson, StoreKeepsInvalidFilesAsideByteForByte)
{
    for (const QByteArray &text : kInvalid) {
        QTemporaryDir dir;
        {
            QFile f(dir.filePath("statistics.json"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        Store store(dir.path());
        EXPECT_EQ(store.loadJsonTable("statistics.json"), std::nullopt) << shown(text.left(80));
        store.saveJsonTable(QJsonValue(QJsonObject{{"a", 1}}), "statistics.json");
        const QStringList aside = QDir(dir.path()).entryList({"statistics.json.corrupt-*"});
        ASSERT_EQ(aside.size(), 1) << shown(text.left(80));
        QFile copy(dir.filePath(aside.front()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), text) << shown(text.left(80));
    }
}

} // namespace
