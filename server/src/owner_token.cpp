/*
 * Makes owner tokens from kernel randomness, hashes data with OpenSSL and compares texts without
 * stopping at the first difference. Both tokens and digests go through toHex.
 */
#include "owner_token.h"

#include <cerrno>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/random.h>

namespace vastelo::server {
namespace {

std::string toHex(const unsigned char *bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // The high half goes first and zeros are kept, so the byte 10 gives "0a" and the result
        // has exactly two digits per byte.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

} // namespace

std::string newOwnerToken()
{
    unsigned char bytes[32];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from filled.
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("the kernel's random source failed");
        }
        filled += static_cast<std::size_t>(got);
    }
    return toHex(bytes, sizeof bytes);
}

std::string sha256Hex(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return toHex(digest, length);
}

bool equalInConstantTime(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differences are gathered with OR and judged after the loop.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace vastelo::server
