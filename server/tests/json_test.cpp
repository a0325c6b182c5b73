// The strict JSON reader: what it accepts, what it refuses, and what it decodes.

#include "json.h"

#include <gtest/gtest.h>

namespace vastelo::server {
namespace {

// Feeds small texts to the reader and the UTF-8 check and compares the results with tables of
// expected ones. A refused text gives an empty optional, and the message passed back through the
// error pointer names the byte where reading stopped. The tests share no state and can run in any
// order.
TEST(JsonTest, AcceptsStrictJsonOnly)
{
    // Raw literals hand their backslashes to the reader, while the tab row is an ordinary literal
    // and holds a real tab, which JSON forbids inside a string. A surrogate escape counts only as
    // a high one followed by a low one. Duplicate keys and a leading byte order mark are refused
    // too.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"[]", true},
        {" { } ", true},
        {R"({"a":[1,-0,2.5e3,-1.5E-2,true,false,null,"x"]})", true},
        {"\"題\"", true},
        {"", false},
        {"[1,]", false},
        {R"({"a":1,})", false},
        {"01", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"NaN", false},
        {"'a'", false},
        {"tru", false},
        {"[1] x", false},
        {"[1", false},
        {R"({"a" 1})", false},
        {R"({a:1})", false},
        {"\"tab\there\"", false},
        {R"("\q")", false},
        {R"("\u12")", false},
        {R"("\ud800")", false},
        {R"("\udc00")", false},
        {R"("\ud800\u0041")", false},
        {R"({"a":1,"a":2})", false},
        {"\xef\xbb\xbf[]", false},
        {"[/* no */]", false},
    };
    for (const auto &[text, accepted] : cases) {
        std::string error;
        EXPECT_EQ(parseJson(text, &error).has_value(), accepted) << text << " -> " << error;
        if (!accepted) {
            EXPECT_NE(error.find("at byte"), std::string::npos) << text;
        }
    }
}

TEST(JsonTest, DecodesEscapesAndKeepsMemberOrder)
{
    const auto value =
        parseJson(R"({"z":"a\"b\\c\/\n\t","é":"\u00e9\u984c\ud83d\ude00","n":-1.5e3})");
    ASSERT_TRUE(value);
    ASSERT_EQ(value->members.size(), 3u);
    // Members stay in the order of the text: sorted by name, "n" would come first.
    EXPECT_EQ(value->members[0].first, "z");
    EXPECT_EQ(value->members[0].second.text, "a\"b\\c/\n\t");
    EXPECT_EQ(value->members[1].first, "é");
    // The two surrogate escapes join into the single character U+1F600, four bytes in UTF-8.
    EXPECT_EQ(value->members[1].second.text, "é題\xf0\x9f\x98\x80");
    EXPECT_EQ(value->members[2].second.type, JsonValue::Type::Number);
    // A number keeps its spelling from the text and is not turned into -1500.
    EXPECT_EQ(value->members[2].second.text, "-1.5e3");
}

TEST(JsonTest, RefusesNestingBeyondTheLimit)
{
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // The limit itself is accepted and one level more is refused, so a shift by one fails on one
    // side.
    EXPECT_TRUE(parseJson(nested(kJsonMaxDepth)));
    std::string error;
    EXPECT_FALSE(parseJson(nested(kJsonMaxDepth + 1), &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    EXPECT_FALSE(parseJson(nested(100000))); // must not overflow the stack
}

TEST(JsonTest, Utf8ValidationTakesShortestFormsOfScalarValuesOnly)
{
    // The last row is split in two because a hex escape takes every hex digit that follows, and
    // the "b" would become part of it.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain", true},
        {"食品題庫", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\x80", false},             // a continuation byte alone
        {"\xc0\x80", false},         // overlong NUL
        {"\xc1\xbf", false},         // overlong
        {"\xe0\x80\x80", false},     // overlong three bytes
        {"\xf0\x80\x80\x80", false}, // overlong four bytes
        {"\xed\xa0\x80", false},     // surrogate U+D800
        {"\xf4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xf8\x88\x80\x80\x80", false},
        {"\xe9\xa1", false}, // cut short
        {"a\xe9"
         "b",
         false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(isValidUtf8(text), valid) << testing::PrintToString(text);
}

} // namespace
} // namespace vastelo::server
