#pragma once
// The checks that every upload and every override map pass before anything is stored.
// Each returns nothing when the input is acceptable, or the reason it is refused (for the log;
// the client only ever sees "Error").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vastelo::server {

// Limits of a user's quiz, counted in UTF-8 bytes as the app counts them.
constexpr std::size_t kMaxQuizQuestions = 100;
constexpr std::size_t kMaxFieldBytes = 600;
constexpr std::size_t kMaxTitleBytes = 35;

// The largest upload request we read. A full quiz (100 questions whose five texts hold 600
// bytes each) is about 310 KB as UTF-8 and about 600 KB when every Chinese character is
// written as a \u escape; a mebibyte leaves room for indentation and the multipart frame.
constexpr std::size_t kMaxUploadBytes = 1024 * 1024;

// The largest override map that `vastelo-server corrections` accepts.
constexpr std::size_t kMaxCorrectionsBytes = 32 * 1024 * 1024;

// A quiz file as the app writes it: a non-empty JSON list of at most 100 question records,
// each an object whose members are among N, Q, A, B, C, D, R and (first record only)
// fileName, all texts; R is "" or one of "A" to "D".
std::optional<std::string> quizProblem(std::string_view body);

// A question override map: a JSON object from question id to an object whose members are
// among QQ, Q, A to F, R, RR, SE and Link. Texts everywhere, except that SE may also be a
// number; R is "#" or option letters A to F.
std::optional<std::string> overrideMapProblem(std::string_view body);

// A share code as it appears in paths and file names: the canonical decimal form of a number
// greater than 1 (digits only, no leading zero, at most 18 digits so that it fits in 64 bits).
std::optional<std::int64_t> parseShareCode(std::string_view text);

// The code of an upload's file name, which must be exactly the code's digits + ".json".
std::optional<std::int64_t> shareCodeOfFileName(std::string_view fileName);

} // namespace vastelo::server
