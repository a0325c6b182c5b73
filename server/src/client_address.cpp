#include "client_address.h"

#include "options.h"

#include <algorithm>
#include <string_view>

namespace vastelo::server {

TrustedProxies::TrustedProxies(std::vector<std::string> proxies) : m_proxies(std::move(proxies)) {}

bool TrustedProxies::isTrusted(const std::string &peer) const
{
    return std::find(m_proxies.begin(), m_proxies.end(), peer) != m_proxies.end();
}

std::string TrustedProxies::clientOf(const std::string &peer,
                                     const std::string &forwardedFor) const
{
    if (forwardedFor.empty() || !isTrusted(peer))
        return peer;
    std::string client = peer;
    std::string_view rest = forwardedFor;
    while (!rest.empty()) {
        const auto comma = rest.rfind(',');
        std::string_view entry = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
            entry.remove_suffix(1);
        const auto address = normaliseAddress(std::string(entry));
        if (!address)
            return client; // a forged or broken entry: trust stops at the last proxy
        client = *address;
        if (!isTrusted(client))
            return client;
    }
    return client;
}

} // namespace vastelo::server
