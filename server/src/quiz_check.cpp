/*
 * Judges quizzes, override maps and share codes, and for the first two returns the text of the
 * first fault, or nothing when the input is acceptable. A quiz is walked byte by byte by a scanner
 * whose position moves only forward, so no document tree is built. An override map is parsed into
 * a JsonValue tree first and its members are checked afterwards. Share codes in file names lose
 * their suffix and then go through the same parser as bare codes.
 */
#include "quiz_check.h"

#include "json.h"

#include <algorithm>
#include <array>

namespace vastelo::server {
namespace {

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N> &names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Parses `body` after checking its encoding, so that the log says which of the two failed.
std::optional<std::string> parseStrict(std::string_view body, JsonValue &out)
{
    if (!isValidUtf8(body))
        return "not valid UTF-8";
    std::string error;
    auto parsed = parseJson(body, &error);
    if (!parsed)
        return "not JSON: " + error;
    out = std::move(*parsed);
    return std::nullopt;
}

// `index` counts from 0 but the log counts from 1: index 0 and field "Q" give "question 1 field
// Q".
std::string where(std::size_t index, std::string_view field)
{
    return "question " + std::to_string(index + 1) + " field " + std::string(field);
}

// An empty `r` passes, because all_of over no characters is true. Both callers rely on this to
// accept a question without an answer.
bool isAnswerLetters(std::string_view r, std::string_view letters)
{
    return std::all_of(r.begin(), r.end(),
                       [&](char c) { return letters.find(c) != std::string_view::npos; });
}

} // namespace

namespace {

// The members a question record may have, each at most once; fileName only in the first.
constexpr std::array<std::string_view, 8> kQuizFields = {"N", "Q", "A", "B",
                                                         "C", "D", "R", "fileName"};
// Positions of fileName and R in kQuizFields. Reordering that array without changing these two
// would apply the title and answer rules to the wrong members.
constexpr std::size_t kTitleField = 7;
constexpr std::size_t kAnswerField = 6;

// Checks a quiz upload in one pass as it reads it, with the quiz's shape in hand: a list of
// objects of known text members, two levels deep. Nothing is built but the answer letter, the
// work is linear in the body, and reading stops at the first fault.
class QuizScanner {
public:
    explicit QuizScanner(std::string_view body) : m_body(body) {}

    // Handles the outer list and leaves each record to question(), which starts at the record's
    // first byte and ends just past its closing brace. It moves m_pos as it goes, so a scanner is
    // good for one call.
    std::optional<std::string> check()
    {
        skipSpace();
        if (atEnd())
            return syntax("unexpected end of text");
        // An object here may be perfectly good JSON, so it is reported as the wrong shape and not
        // as a syntax error.
        if (peek() == '{')
            return "not a list of questions";
        if (peek() != '[')
            return syntax("expected a list");
        ++m_pos;
        skipSpace();
        std::size_t count = 0;
        if (!atEnd() && peek() == ']') {
            return "no questions";
        }
        for (;;) {
            skipSpace();
            // Tested before the next record is read: after 100 records and a comma, the text "101
            // questions, more than 100" comes back without looking at the rest.
            if (count == kMaxQuizQuestions)
                return std::to_string(count + 1) + " questions, more than " +
                       std::to_string(kMaxQuizQuestions);
            if (auto problem = question(count))
                return problem;
            ++count;
            skipSpace();
            if (atEnd())
                return syntax("unexpected end of text");
            if (peek() == ']')
                break;
            if (peek() != ',')
                return syntax("expected ',' or ']'");
            // Past a comma another record is required, so "[{},]" fails in question() at the
            // closing bracket.
            ++m_pos;
        }
        ++m_pos;
        skipSpace();
        if (!atEnd())
            return syntax("text after the end of the document");
        return std::nullopt;
    }

private:
    bool atEnd() const { return m_pos >= m_body.size(); }
    // Call only when atEnd() is false, since indexing a string_view does no bounds check.
    char peek() const { return m_body[m_pos]; }
    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    std::string syntax(const std::string &reason) const
    {
        return "not JSON: " + reason + " at byte " + std::to_string(m_pos);
    }

    // A string's fault: bad encoding is told apart from bad JSON for the log.
    std::string stringFault(const std::string &reason) const
    {
        // The match is on the exact wording of the error from scanJsonString; if that text
        // changes, encoding faults are reported as "not JSON".
        if (reason == "invalid UTF-8")
            return "not valid UTF-8 at byte " + std::to_string(m_pos);
        return syntax(reason);
    }

    // Reads one record, from its opening to its closing brace. `index` counts from 0 and decides
    // whether a title is allowed.
    std::optional<std::string> question(std::size_t index)
    {
        if (atEnd())
            return syntax("unexpected end of text");
        if (peek() != '{') {
            // These characters can begin another kind of JSON value, so 7 is reported as "not an
            // object" while x is a syntax error.
            if (peek() == '[' || peek() == '"' || peek() == '-' ||
                (peek() >= '0' && peek() <= '9') || peek() == 't' || peek() == 'f' ||
                peek() == 'n')
                return "question " + std::to_string(index + 1) + " is not an object";
            return syntax("unexpected character");
        }
        ++m_pos;
        skipSpace();
        // No member is required, so an empty object counts as a question.
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            return std::nullopt;
        }
        // One bit per entry of kQuizFields. After N and A it holds 1 | 4 = 5; a second A brings
        // bit 4 again, the AND is not zero and the record is refused.
        unsigned seen = 0;
        for (;;) {
            skipSpace();
            if (atEnd() || peek() != '"')
                return syntax("expected a member name");
            std::string name;
            std::string error;
            if (!scanJsonString(m_body, m_pos, &name, error))
                return stringFault(error);
            const auto field = std::find(kQuizFields.begin(), kQuizFields.end(), name);
            if (field == kQuizFields.end())
                return where(index, name) + " is not a quiz field";
            const auto bit = 1u << static_cast<unsigned>(field - kQuizFields.begin());
            if (seen & bit)
                return syntax("duplicate member name");
            seen |= bit;
            const bool title = field - kQuizFields.begin() == kTitleField;
            if (title && index != 0)
                return where(index, name) + " outside the first question";
            skipSpace();
            if (atEnd() || peek() != ':')
                return syntax("expected ':'");
            ++m_pos;
            skipSpace();
            if (atEnd())
                return syntax("unexpected end of text");
            if (peek() != '"')
                return where(index, name) + " is not a text";
            const bool answer = field - kQuizFields.begin() == kAnswerField;
            std::string value;
            std::size_t bytes = 0;
            // Only the answer's text is needed later; for the other members a null target is
            // passed and just the length comes back in `bytes`.
            if (!scanJsonString(m_body, m_pos, answer ? &value : nullptr, error, &bytes))
                return stringFault(error);
            // The limits are inclusive: a text of 600 bytes passes and one of 601 is refused.
            const std::size_t limit = title ? kMaxTitleBytes : kMaxFieldBytes;
            if (bytes > limit)
                return where(index, name) + " has " + std::to_string(bytes) +
                       " bytes, more than " + std::to_string(limit);
            // "" and "C" pass, "AB" fails on its length and "E" on its letter.
            if (answer && (value.size() > 1 || !isAnswerLetters(value, "ABCD")))
                return where(index, name) + " is not an answer letter";
            skipSpace();
            if (atEnd())
                return syntax("unexpected end of text");
            if (peek() == '}') {
                ++m_pos;
                return std::nullopt;
            }
            if (peek() != ',')
                return syntax("expected ',' or '}'");
            ++m_pos;
        }
    }

    std::string_view m_body;
    // Offset of the next unread byte, which is also the position that error texts report.
    std::size_t m_pos = 0;
};

} // namespace

std::optional<std::string> quizProblem(std::string_view body)
{
    return QuizScanner(body).check();
}

std::optional<std::string> overrideMapProblem(std::string_view body)
{
    static constexpr std::array<std::string_view, 12> kFields = {
        "QQ", "Q", "A", "B", "C", "D", "E", "F", "R", "RR", "SE", "Link"};
    // Tested before parsing, so an oversized map costs neither the encoding check nor a tree.
    if (body.size() > kMaxCorrectionsBytes)
        return "larger than the limit of the override map";
    JsonValue map;
    if (auto problem = parseStrict(body, map))
        return problem;
    if (!map.isObject())
        return "not an object of question ids";
    // An empty object has nothing to loop over and is accepted as a map without overrides.
    for (const auto &[id, entry] : map.members) {
        const std::string at = "entry \"" + id + "\"";
        if (id.empty())
            return "an entry without a question id";
        if (!entry.isObject())
            return at + " is not an object";
        for (const auto &[name, value] : entry.members) {
            const std::string field = at + " field " + name;
            if (!isOneOf(name, kFields))
                return field + " is not an override field";
            const bool number = name == "SE" && value.type == JsonValue::Type::Number;
            if (!value.isString() && !number)
                return field + " is not a text";
            // Several letters are allowed here, unlike in a quiz: "ACD" and "" pass, "#A" does
            // not. R is a text by now, since the number exception covers only SE.
            if (name == "R" && value.text != "#" && !isAnswerLetters(value.text, "ABCDEF"))
                return field + " is neither \"#\" nor answer letters";
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> parseShareCode(std::string_view text)
{
    // Eighteen digits make at most 999999999999999999, well below the 64-bit maximum, so the loop
    // below cannot overflow. Refusing a leading zero gives each code a single spelling.
    if (text.empty() || text.size() > 18 || text.front() == '0')
        return std::nullopt;
    std::int64_t code = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        code = code * 10 + (c - '0');
    }
    // Zero has already been refused for its leading digit, so the value stopped here is 1.
    if (code <= 1)
        return std::nullopt;
    return code;
}

// "42.json" gives 42, while ".json", "042.json" and "42.JSON" give nothing.
std::optional<std::int64_t> shareCodeOfFileName(std::string_view fileName)
{
    constexpr std::string_view kSuffix = ".json";
    if (fileName.size() <= kSuffix.size() || !fileName.ends_with(kSuffix))
        return std::nullopt;
    return parseShareCode(fileName.substr(0, fileName.size() - kSuffix.size()));
}

} // namespace vastelo::server
