// The checks of uploads and override maps at their limits, and the form of share codes.

#include "quiz_check.h"
#include "quiz_fixtures.h"

#include <gtest/gtest.h>

namespace vastelo::server {
namespace {

using testing::quizJson;

TEST(QuizCheckTest, LimitsOfAQuizHoldToTheByte)
{
    const std::vector<std::tuple<const char *, std::string, bool>> cases = {
        {"100 questions", quizJson(100), true},
        {"101 questions", quizJson(101), false},
        {"600-byte fields", quizJson(1, 600), true},
        {"601-byte fields", quizJson(1, 601), false},
        {"35-byte title", quizJson(1, 10, std::string(35, 't')), true},
        {"36-byte title", quizJson(1, 10, std::string(36, 't')), false},
        {"12 Chinese characters are 36 bytes", quizJson(1, 10, "一二三四五六七八九十一二"), false},
        {"empty answer", R"([{"R":""}])", true},
        {"answer D", R"([{"R":"D"}])", true},
        {"answer E", R"([{"R":"E"}])", false},
        {"two answers", R"([{"R":"AB"}])", false},
        {"lower-case answer", R"([{"R":"a"}])", false},
        {"empty record", "[{}]", true},
        {"a list in a list", "[[]]", false},
        {"null for a text", R"([{"Q":null}])", false},
    };
    for (const auto &[name, quiz, accepted] : cases) {
        const auto problem = quizProblem(quiz);
        EXPECT_EQ(!problem, accepted) << name << ": " << problem.value_or("accepted");
    }
}

TEST(QuizCheckTest, TheQuizIsReadInOnePassAndRefusedAtItsFirstFault)
{
    // Each refusal names the first fault, also when the rest of the body is worse.
    const std::vector<std::tuple<const char *, std::string, std::string>> cases = {
        {"escaped names are the names", R"([{"\u0051":"q","R":"\u0041"}])", ""},
        {"white space anywhere", " [ { \"Q\" : \"q\" } , {} ] \n", ""},
        {"a name twice, once escaped", R"([{"Q":"a","\u0051":"b"}])", "duplicate member name"},
        {"an unknown name before a broken rest", R"([{"x":)" + std::string(5000, '['),
         "question 1 field x is not a quiz field"},
        {"an object before a broken rest", "[0," + std::string(5000, '{'),
         "question 1 is not an object"},
        {"text after the list", R"([{}] [])", "not JSON: text after the end of the document"},
        {"a list never closed", R"([{})", "not JSON: unexpected end of text"},
        {"a member without its value", R"([{"Q":}])", "question 1 field Q is not a text"},
        {"a broken escape", R"([{"Q":"\x"}])", "not JSON: unknown escape"},
        {"a raw line break in a text", "[{\"Q\":\"a\nb\"}]", "control character"},
        {"bytes that are no UTF-8", "[{\"Q\":\"\xc3\"}]", "not valid UTF-8"},
        {"the 101st question, however broken",
         quizJson(100).substr(0, quizJson(100).size() - 1) + ",{{{",
         "101 questions, more than 100"},
    };
    for (const auto &[name, quiz, reason] : cases) {
        const auto problem = quizProblem(quiz);
        if (reason.empty()) {
            EXPECT_EQ(problem, std::nullopt) << name;
        } else {
            ASSERT_TRUE(problem) << name;
            EXPECT_NE(problem->find(reason), std::string::npos) << name << ": " << *problem;
        }
    }
}

TEST(QuizCheckTest, ShareCodesAreCanonicalNumbersAboveOne)
{
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"2", 2},
        {"1234567", 1234567},
        {"999999999999999999", 999999999999999999},
        {"1", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"012", std::nullopt},
        {"12a", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"1000000000000000000", std::nullopt}, // 19 digits
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(parseShareCode(text), code) << text;

    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> fileNames = {
        {"42.json", 42},
        {"42.JSON", std::nullopt},
        {"42", std::nullopt},
        {".json", std::nullopt},
        {"../42.json", std::nullopt},
        {"a/42.json", std::nullopt},
        {"42.json.json", std::nullopt},
        {"42 .json", std::nullopt},
    };
    for (const auto &[name, code] : fileNames)
        EXPECT_EQ(shareCodeOfFileName(name), code) << name;
}

TEST(QuizCheckTest, OverrideMapsTakeTheirFieldsOnly)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"{}", true},
        {R"({"1":{}})", true},
        {R"({"1":{"R":"#"}})", true},
        {R"({"1":{"R":"ABF"}})", true},
        {R"({"1":{"R":""}})", true},
        {R"({"1":{"SE":7}})", true},
        {R"({"1":{"SE":"7"}})", true},
        {R"({"1":{"Q":7}})", false},
        {R"({"1":{"R":"#A"}})", false},
        {R"({"1":{"N":"2"}})", false},
        {R"({"1":[]})", false},
        {"[]", false},
    };
    for (const auto &[map, accepted] : cases) {
        const auto problem = overrideMapProblem(map);
        EXPECT_EQ(!problem, accepted) << map << ": " << problem.value_or("accepted");
    }
}

} // namespace
} // namespace vastelo::server
