#include "quiz_check.h"

#include "json.h"

#include <algorithm>
#include <array>

namespace vastelo::server {
namespace {

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N> &names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Parses `body` after checking its encoding, so that the log says which of the two failed.
std::optional<std::string> parseStrict(std::string_view body, JsonValue &out) {
  if (!isValidUtf8(body)) return "not valid UTF-8";
  std::string error;
  auto parsed = parseJson(body, &error);
  if (!parsed) return "not JSON: " + error;
  out = std::move(*parsed);
  return std::nullopt;
}

std::string where(std::size_t index, std::string_view field) {
  return "question " + std::to_string(index + 1) + " field " + std::string(field);
}

bool isAnswerLetters(std::string_view r, std::string_view letters) {
  return std::all_of(r.begin(), r.end(),
                     [&](char c) { return letters.find(c) != std::string_view::npos; });
}

}  // namespace

std::optional<std::string> quizProblem(std::string_view body) {
  static constexpr std::array<std::string_view, 7> kTexts = {"N", "Q", "A", "B", "C", "D", "R"};
  JsonValue quiz;
  if (auto problem = parseStrict(body, quiz)) return problem;
  if (!quiz.isArray()) return "not a list of questions";
  if (quiz.items.empty()) return "no questions";
  if (quiz.items.size() > kMaxQuizQuestions)
    return std::to_string(quiz.items.size()) + " questions, more than " +
           std::to_string(kMaxQuizQuestions);
  for (std::size_t i = 0; i < quiz.items.size(); ++i) {
    const JsonValue &question = quiz.items[i];
    if (!question.isObject()) return "question " + std::to_string(i + 1) + " is not an object";
    for (const auto &[name, value] : question.members) {
      const bool title = name == "fileName";
      if (title && i != 0) return where(i, name) + " outside the first question";
      if (!title && !isOneOf(name, kTexts)) return where(i, name) + " is not a quiz field";
      if (!value.isString()) return where(i, name) + " is not a text";
      const std::size_t limit = title ? kMaxTitleBytes : kMaxFieldBytes;
      if (value.text.size() > limit)
        return where(i, name) + " has " + std::to_string(value.text.size()) +
               " bytes, more than " + std::to_string(limit);
      if (name == "R" && (value.text.size() > 1 || !isAnswerLetters(value.text, "ABCD")))
        return where(i, name) + " is not an answer letter";
    }
  }
  return std::nullopt;
}

std::optional<std::string> overrideMapProblem(std::string_view body) {
  static constexpr std::array<std::string_view, 12> kFields = {
      "QQ", "Q", "A", "B", "C", "D", "E", "F", "R", "RR", "SE", "Link"};
  if (body.size() > kMaxCorrectionsBytes) return "larger than the limit of the override map";
  JsonValue map;
  if (auto problem = parseStrict(body, map)) return problem;
  if (!map.isObject()) return "not an object of question ids";
  for (const auto &[id, entry] : map.members) {
    const std::string at = "entry \"" + id + "\"";
    if (id.empty()) return "an entry without a question id";
    if (!entry.isObject()) return at + " is not an object";
    for (const auto &[name, value] : entry.members) {
      const std::string field = at + " field " + name;
      if (!isOneOf(name, kFields)) return field + " is not an override field";
      const bool number = name == "SE" && value.type == JsonValue::Type::Number;
      if (!value.isString() && !number) return field + " is not a text";
      if (name == "R" && value.text != "#" && !isAnswerLetters(value.text, "ABCDEF"))
        return field + " is neither \"#\" nor answer letters";
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> parseShareCode(std::string_view text) {
  if (text.empty() || text.size() > 18 || text.front() == '0') return std::nullopt;
  std::int64_t code = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  if (code <= 1) return std::nullopt;
  return code;
}

std::optional<std::int64_t> shareCodeOfFileName(std::string_view fileName) {
  constexpr std::string_view kSuffix = ".json";
  if (fileName.size() <= kSuffix.size() || !fileName.ends_with(kSuffix)) return std::nullopt;
  return parseShareCode(fileName.substr(0, fileName.size() - kSuffix.size()));
}

}  // namespace vastelo::server
