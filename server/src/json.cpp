/*
 * Turns a JSON text into a tree of JsonValue in one forward pass, refusing malformed input instead
 * of repairing it. parseJson runs a Reader, a recursive descent that moves one byte position
 * through the text. For strings it calls scanJsonString, whose StringScanner holds that same
 * position by reference, so the reader resumes just after the closing quote. A failure travels
 * back up as false with the position left where reading stopped, and document() puts that offset
 * into the message. The string scan and the UTF-8 check can also be called without building a
 * tree.
 */
#include "json.h"

#include <cstdint>
#include <unordered_set>

namespace vastelo::server {

// Length of the UTF-8 sequence that starts at text[pos], or 0 when it is not well formed.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the lead byte unchecked, so pos must be below text.size().
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0; // a continuation byte, an overlong two-byte lead (C0, C1) or beyond F4
    }
    // A sequence cut off by the end of the text is refused here, before the loop reads its
    // continuation bytes.
    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. E0 9F BF decodes to
    // 0x7FF, below 0x800, so it is refused as a longer spelling of a two-byte character.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length])
        return 0; // overlong
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        return 0; // surrogate
    // The lead F4 still allows values past the last code point: F4 90 80 80 decodes to 0x110000.
    if (codePoint > 0x10FFFF)
        return 0;
    return length;
}

namespace {

// Does not check its argument: escape() has already excluded lone surrogates, and a joined pair
// cannot exceed 0x10FFFF. For 0xE9 it writes C3 (0xC0 | 3) and A9 (0x80 | 0x29).
void appendUtf8(std::string &out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Reads a JSON string that starts at text[pos] (its opening quote); see json.h.
class StringScanner {
public:
    StringScanner(std::string_view text, std::size_t &pos, std::string *out, std::string &error)
        : m_text(text), m_pos(pos), m_out(out), m_error(error)
    {}

    bool scan()
    {
        // Skipped without a look: the caller must have seen the quote at this position.
        ++m_pos; // opening quote
        for (;;) {
            if (m_pos >= m_text.size())
                return fail("unterminated string");
            // Unsigned, because with a signed char the bytes from 0x80 up would be negative and
            // fail the control character test below.
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return fail("control character in string");
            if (c == '\\') {
                ++m_pos;
                if (!escape())
                    return false;
                // escape() has already moved past the whole escape. Going on to the code below
                // would take the next character without testing it for a closing quote or a
                // backslash.
                continue;
            }
            const std::size_t length = utf8SequenceLength(m_text, m_pos);
            if (length == 0)
                return fail("invalid UTF-8");
            append(m_text.substr(m_pos, length));
            m_pos += length;
        }
    }

    std::size_t bytes() const { return m_bytes; }

private:
    bool fail(const char *reason)
    {
        m_error = reason;
        return false;
    }

    void append(std::string_view bytes)
    {
        m_bytes += bytes.size();
        if (m_out)
            m_out->append(bytes);
    }

    // Takes exactly four digits, of either case, and leaves the position after them; a bad digit
    // has already been passed when the failure is reported.
    bool hex4(std::uint32_t &out)
    {
        if (m_pos + 4 > m_text.size())
            return fail("short \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return fail("bad \\u escape");
        }
        return true;
    }

    bool escape()
    {
        if (m_pos >= m_text.size())
            return fail("unexpected end of text");
        const char c = m_text[m_pos++];
        switch (c) {
        case '"':
            append("\"");
            return true;
        case '\\':
            append("\\");
            return true;
        case '/':
            append("/");
            return true;
        case 'b':
            append("\b");
            return true;
        case 'f':
            append("\f");
            return true;
        case 'n':
            append("\n");
            return true;
        case 'r':
            append("\r");
            return true;
        case 't':
            append("\t");
            return true;
        case 'u':
            break;
        default:
            return fail("unknown escape");
        }
        std::uint32_t unit = 0;
        if (!hex4(unit))
            return false;
        // A low surrogate is valid only as the second half of a pair, which is consumed further
        // down, so meeting one first is an error.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return fail("lone low surrogate");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            // m_pos may equal the text's size here; substr then gives an empty view, which fails
            // the comparison.
            if (m_text.substr(m_pos, 2) != "\\u")
                return fail("lone high surrogate");
            m_pos += 2;
            if (!hex4(low))
                return false;
            if (low < 0xDC00 || low > 0xDFFF)
                return fail("lone high surrogate");
            // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        std::string encoded;
        appendUtf8(encoded, unit);
        append(encoded);
        return true;
    }

    std::string_view m_text;
    std::size_t &m_pos;
    std::string *m_out;
    std::string &m_error;
    std::size_t m_bytes = 0;
};

// Holds the position and the first error for one document; use a new Reader for each text.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::optional<JsonValue> document(std::string *error)
    {
        JsonValue value;
        skipSpace();
        if (value_(value, 0)) {
            skipSpace();
            // Anything but white space after the top-level value makes the whole text invalid.
            if (m_pos == m_text.size())
                return value;
            fail("text after the end of the document");
        }
        if (error)
            *error = m_error + " at byte " + std::to_string(m_pos);
        return std::nullopt;
    }

private:
    bool fail(const char *reason)
    {
        // The first reason recorded stays.
        if (m_error.empty())
            m_error = reason;
        return false;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    bool literal(std::string_view word)
    {
        // Compares only the word's own length. In "truex" the literal is accepted and the x is
        // refused by whatever reads next.
        if (m_text.substr(m_pos, word.size()) != word)
            return fail("unknown literal");
        m_pos += word.size();
        return true;
    }

    bool value_(JsonValue &out, std::size_t depth)
    {
        // Bounds the recursion, and with it the stack that hostile nesting could use. The top
        // value has depth 0 and a container's contents one more, scalars included: with a limit of
        // 2, [[]] would pass and [[1]] would fail.
        if (depth >= kJsonMaxDepth)
            return fail("nested too deeply");
        if (atEnd())
            return fail("unexpected end of text");
        switch (peek()) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"':
            out.type = JsonValue::Type::String;
            return string(out.text);
        case 't':
            out.type = JsonValue::Type::Bool;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.type = JsonValue::Type::Bool;
            return literal("false");
        case 'n':
            out.type = JsonValue::Type::Null;
            return literal("null");
        default:
            // Every other character lands here, and number() refuses what cannot start a number.
            out.type = JsonValue::Type::Number;
            return number(out.text);
        }
    }

    // The items of an object or array after its opening bracket, up to `close`: `item` reads
    // one item and the commas between them are checked here.
    template <class Item> bool items(char close, Item item)
    {
        ++m_pos; // the opening bracket
        skipSpace();
        // The only place an empty container is accepted. After a comma the loop insists on an
        // item, so [1,] fails when the closing bracket is read as a value.
        if (!atEnd() && peek() == close) {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            if (!item())
                return false;
            skipSpace();
            if (atEnd())
                return fail("unexpected end of text");
            if (peek() == close) {
                ++m_pos;
                return true;
            }
            if (peek() != ',')
                return fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
            ++m_pos;
        }
    }

    bool object(JsonValue &out, std::size_t depth)
    {
        out.type = JsonValue::Type::Object;
        // A set keeps the duplicate check linear: an object of many members must not cost the
        // square of their count.
        std::unordered_set<std::string> names;
        return items('}', [&] {
            if (atEnd() || peek() != '"')
                return fail("expected a member name");
            std::string key;
            if (!string(key))
                return false;
            if (!names.insert(key).second)
                return fail("duplicate member name");
            skipSpace();
            if (atEnd() || peek() != ':')
                return fail("expected ':'");
            ++m_pos;
            skipSpace();
            JsonValue member;
            if (!value_(member, depth + 1))
                return false;
            out.members.emplace_back(std::move(key), std::move(member));
            return true;
        });
    }

    bool array(JsonValue &out, std::size_t depth)
    {
        out.type = JsonValue::Type::Array;
        return items(']', [&] {
            JsonValue item;
            if (!value_(item, depth + 1))
                return false;
            out.items.push_back(std::move(item));
            return true;
        });
    }

    bool string(std::string &out)
    {
        std::string error;
        if (scanJsonString(m_text, m_pos, &out, error))
            return true;
        if (m_error.empty())
            m_error = error;
        return false;
    }

    // Returns false when there is no digit and records no error, leaving the message to the
    // caller.
    bool digits()
    {
        const std::size_t start = m_pos;
        while (!atEnd() && peek() >= '0' && peek() <= '9')
            ++m_pos;
        return m_pos > start;
    }

    // Checks the grammar and keeps the number as written, without converting it, so 1e999 or a
    // long fraction loses nothing here.
    bool number(std::string &out)
    {
        const std::size_t start = m_pos;
        if (!atEnd() && peek() == '-')
            ++m_pos;
        if (atEnd())
            return fail("unexpected end of text");
        // A leading zero stands alone: in [01] the number ends after 0 and items() then reports
        // the 1 as a missing comma or bracket.
        if (peek() == '0') {
            ++m_pos;
        } else if (!digits()) {
            return fail("unexpected character");
        }
        if (!atEnd() && peek() == '.') {
            ++m_pos;
            if (!digits())
                return fail("bad number");
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (!digits())
                return fail("bad number");
        }
        out.assign(m_text.substr(start, m_pos - start));
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_error;
};

} // namespace

// Expects text[pos] to be the opening quote. On success pos is just past the closing one; on
// failure it stays where scanning stopped. With a null out the string is only checked and
// measured.
bool scanJsonString(std::string_view text, std::size_t &pos, std::string *out, std::string &error,
                    std::size_t *bytes)
{
    StringScanner scanner(text, pos, out, error);
    const bool ok = scanner.scan();
    // Set on failure too, to the count decoded up to that point.
    if (bytes)
        *bytes = scanner.bytes();
    return ok;
}

std::optional<JsonValue> parseJson(std::string_view text, std::string *error)
{
    return Reader(text).document(error);
}

// Empty text is valid. Control characters and zero bytes pass as well, since only the encoding is
// checked.
bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8SequenceLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

} // namespace vastelo::server
