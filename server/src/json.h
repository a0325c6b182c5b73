#pragma once
// A strict JSON reader for what clients send us: quiz uploads and the makers' override maps.
// It accepts exactly RFC 8259 text in well-formed UTF-8 and nothing more: no byte order
// mark, no comments, no trailing commas, no lone surrogates, no duplicate keys in an object.
// Numbers are kept as their literal text, since the checks only look at their shape.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vastelo::server {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    std::string text; // decoded UTF-8 for strings, the literal for numbers
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members; // in document order

    bool isString() const { return type == Type::String; }
    bool isObject() const { return type == Type::Object; }
    bool isArray() const { return type == Type::Array; }
};

// Nesting deeper than this is refused, so that a hostile document cannot exhaust the stack.
constexpr std::size_t kJsonMaxDepth = 64;

// Parses `text` as one JSON document. On failure returns nothing and, when `error` is given,
// writes a short reason with the byte offset where reading stopped.
std::optional<JsonValue> parseJson(std::string_view text, std::string *error = nullptr);

// Reads the JSON string whose opening quote is text[pos]; on success `pos` is just past its
// closing quote. The decoded UTF-8 is appended to `out` when given, and its length in bytes
// written to `bytes` when given (also on failure: the bytes decoded so far). On failure sets
// `error` to the reason, with `pos` where reading stopped.
bool scanJsonString(std::string_view text, std::size_t &pos, std::string *out, std::string &error,
                    std::size_t *bytes = nullptr);

// Length of the well-formed UTF-8 sequence that starts at text[pos], or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos);

// True when `text` is well-formed UTF-8: shortest forms only, no surrogates, at most U+10FFFF.
bool isValidUtf8(std::string_view text);

} // namespace vastelo::server
