#pragma once
// Owner tokens: the secret that count.php hands out with a new share code and that every
// upload for that code must carry. The server keeps only the SHA-256 of a token, so a copy
// of the database does not let anyone overwrite a quiz.

#include <string>
#include <string_view>

namespace vastelo::server {

// The header that carries the token, in the reply to count.php and in every upload.
inline constexpr const char *kOwnerTokenHeader = "X-Owner-Token";

// 32 bytes from the kernel's random source, as 64 lower-case hex digits.
// Throws std::runtime_error if the random source fails; no weaker fallback is used.
std::string newOwnerToken();

// SHA-256 of `data`, as 64 lower-case hex digits.
std::string sha256Hex(std::string_view data);

// Compares two texts in time that depends only on their lengths, not on where they differ.
bool equalInConstantTime(std::string_view a, std::string_view b);

} // namespace vastelo::server
