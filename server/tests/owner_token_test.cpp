// Owner tokens: random, hashed with a real SHA-256, compared without early exit.

#include "owner_token.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace vastelo::server {
namespace {

// Checks the three building blocks of owner tokens: hashing to lower-case hex, making a new token,
// and comparing two strings. Each is called directly on fixed inputs or in a loop, with no server
// or database.
TEST(OwnerTokenTest, Sha256MatchesPublishedVectors)
{
    // The lengths matter: 56 bytes leave no room for the padding in the first 64-byte block, and
    // the million bytes span many blocks.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &[input, digest] : cases)
        EXPECT_EQ(sha256Hex(input), digest) << input.size();
}

TEST(OwnerTokenTest, TokensAre256RandomBitsInHex)
{
    std::set<std::string> tokens;
    for (int i = 0; i < 1000; ++i) {
        const std::string token = newOwnerToken();
        // 64 hex digits of 4 bits each make 256 bits.
        EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}"))) << token;
        // The set drops duplicates, so a repeated token would leave fewer than 1000.
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 1000u);
}

TEST(OwnerTokenTest, ConstantTimeComparisonIsEquality)
{
    // The rows differ in the last byte, the first byte or the length. The explicit length 3 keeps
    // the zero byte inside the string, so a comparison that stopped there would wrongly find it
    // equal to "a".
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"", "", true},       {"abc", "abc", true},  {"abc", "abd", false},
        {"abc", "ab", false}, {"xbc", "abc", false}, {std::string("a\0b", 3), "a", false},
    };
    for (const auto &[a, b, equal] : cases)
        EXPECT_EQ(equalInConstantTime(a, b), equal) << a << "|" << b;
}

} // namespace
} // namespace vastelo::server
