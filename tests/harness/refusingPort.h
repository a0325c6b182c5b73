#pragma once

#include <QUrl>

namespace vastelo::test {

/// A port on loopback that refuses connections: bound, so that no other program can take it
/// while the test runs, but never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    int port() const { return m_port; }
    /// "http://127.0.0.1:PORT/".
    QUrl url() const;

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace vastelo::test
