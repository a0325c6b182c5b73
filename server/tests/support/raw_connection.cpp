#include "raw_connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

namespace vastelo::server::testing {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// True once `text` holds a whole reply: its headers and as many body bytes as announced.
bool wholeReply(const std::string &text)
{
    const auto end = text.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    static const std::regex length(R"(\r\n[Cc]ontent-[Ll]ength: *(\d+))");
    std::smatch match;
    const std::string head = text.substr(0, end + 2);
    if (!std::regex_search(head, match, length))
        return true;
    return text.size() >= end + 4 + std::stoull(match[1].str());
}

} // namespace

RawConnection::RawConnection(int port, const std::string &from)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        connect(m_fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

RawConnection::~RawConnection()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool RawConnection::send(std::string_view bytes, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty() && m_fd >= 0) {
        pollfd poll{m_fd, POLLOUT, 0};
        if (::poll(&poll, 1, remainingMs(deadline)) <= 0)
            return false;
        if (poll.revents & (POLLERR | POLLHUP))
            return false;
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return bytes.empty();
}

std::string RawConnection::reply(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::string text = std::move(m_pending);
    m_pending.clear();
    char buffer[65536];
    while (m_fd >= 0 && !wholeReply(text)) {
        pollfd poll{m_fd, POLLIN, 0};
        if (::poll(&poll, 1, remainingMs(deadline)) <= 0)
            break;
        const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

bool RawConnection::closedWithin(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    char buffer[65536];
    while (m_fd >= 0) {
        pollfd poll{m_fd, POLLIN, 0};
        if (::poll(&poll, 1, remainingMs(deadline)) <= 0)
            return false;
        const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return true;
        if (got > 0)
            m_pending.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

int statusOf(const std::string &reply)
{
    static const std::regex first(R"(^HTTP/1\.[01] (\d{3}) )");
    std::smatch match;
    if (!std::regex_search(reply, match, first))
        return 0;
    return std::stoi(match[1].str());
}

} // namespace vastelo::server::testing
