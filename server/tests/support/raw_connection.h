#pragma once
// A plain TCP connection to the server under test, for requests that no HTTP client would
// send: byte by byte, endless bodies, thousands of headers. Every wait is bounded.

#include <chrono>
#include <string>
#include <string_view>

namespace vastelo::server::testing {

class RawConnection {
public:
    // Connects to 127.0.0.1:`port` from the loopback address `from` (any of 127.0.0.0/8, so
    // that one test can be many clients). `connected()` says whether it worked.
    explicit RawConnection(int port, const std::string &from = "127.0.0.1");
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;
    ~RawConnection();

    bool connected() const { return m_fd >= 0; }

    // Sends all of `bytes`, waiting at most `timeout` for room; false once the server has
    // closed or reset the connection (or the time ran out).
    bool send(std::string_view bytes,
              std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    // Reads what the server sends until it closes the connection, a whole reply has arrived
    // (headers and Content-Length bytes), or `timeout` has passed.
    std::string reply(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    // True when the server closes (or resets) the connection within `timeout`, reading and
    // dropping whatever it sends before that.
    bool closedWithin(std::chrono::milliseconds timeout);

private:
    int m_fd = -1;
    std::string m_pending;
};

// The status code of an HTTP reply's first line, or 0 when there is none.
int statusOf(const std::string &reply);

} // namespace vastelo::server::testing
