// Which address a request counts as: X-Forwarded-For is believed only from trusted proxies.

#include "client_address.h"
#include "options.h"

#include <gtest/gtest.h>

namespace vastelo::server {
namespace {

TEST(ClientAddressTest, TheForwardedClientOnlyFromATrustedProxy)
{
    const TrustedProxies proxies({"10.0.0.1", "10.0.0.2", "::1"});
    struct Row {
        const char *peer;
        const char *forwarded;
        const char *client;
    };
    const Row rows[] = {
        {"10.0.0.1", "", "10.0.0.1"},
        {"10.0.0.1", "203.0.113.5", "203.0.113.5"},
        {"10.0.0.1", " 203.0.113.5 ", "203.0.113.5"},
        {"::1", "2001:db8::7", "2001:db8::7"},
        // The proxy appends the address it saw; what the client wrote before it is forged.
        {"10.0.0.1", "198.51.100.9, 203.0.113.5", "203.0.113.5"},
        // Through two trusted proxies, the first untrusted address from the right.
        {"10.0.0.1", "203.0.113.5, 10.0.0.2", "203.0.113.5"},
        {"10.0.0.1", "10.0.0.2", "10.0.0.2"},
        // Garbage ends the trust at the last good hop.
        {"10.0.0.1", "203.0.113.5, not-an-address", "10.0.0.1"},
        {"10.0.0.1", "203.0.113.5, 10.0.0.2, ", "10.0.0.1"},
        {"10.0.0.1", "::ffff:203.0.113.5", "203.0.113.5"},
        // From anyone else the header changes nothing.
        {"192.0.2.50", "203.0.113.5", "192.0.2.50"},
        {"192.0.2.50", "10.0.0.1", "192.0.2.50"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(proxies.clientOf(row.peer, row.forwarded), row.client)
            << row.peer << " / " << row.forwarded;
}

TEST(ClientAddressTest, AddressesAreComparedInOneForm)
{
    const std::pair<const char *, const char *> rows[] = {
        {"127.0.0.1", "127.0.0.1"}, {"::ffff:127.0.0.1", "127.0.0.1"},
        {"0:0:0:0:0:0:0:1", "::1"}, {"2001:DB8::1", "2001:db8::1"},
        {"localhost", nullptr},     {"1.2.3", nullptr},
        {"127.0.0.1:80", nullptr},  {"", nullptr},
    };
    for (const auto &[text, normal] : rows) {
        const auto address = normaliseAddress(text);
        if (normal)
            EXPECT_EQ(address, normal) << text;
        else
            EXPECT_EQ(address, std::nullopt) << text;
    }
}

} // namespace
} // namespace vastelo::server
