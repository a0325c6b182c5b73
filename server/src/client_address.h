#pragma once
// Which address a request comes from. Behind a reverse proxy every connection comes from the
// proxy, so for peers configured as trusted proxies the client is the address the proxy
// appended to X-Forwarded-For. From any other peer the header is ignored: anyone can send it.

#include <string>
#include <vector>

namespace vastelo::server {

class TrustedProxies {
public:
    // `proxies` are addresses in the form normaliseAddress() gives.
    explicit TrustedProxies(std::vector<std::string> proxies);

    bool isTrusted(const std::string &peer) const;

    // The client of a request from `peer` with the X-Forwarded-For value `forwardedFor`
    // (empty when absent): the right-most address of the header that is not itself a trusted
    // proxy, walking left only through trusted proxies. `peer` when it is not trusted, when the
    // header is absent, or when the address in question is not a valid IP address.
    std::string clientOf(const std::string &peer, const std::string &forwardedFor) const;

private:
    std::vector<std::string> m_proxies;
};

} // namespace vastelo::server
