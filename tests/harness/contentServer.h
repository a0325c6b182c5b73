#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace vastelo::test {

/// The real vastelo-server of this build, started for one test on a free loopback port with
/// its own SQLite folder, and stopped (SIGTERM, then SIGKILL) when the object goes.
class ContentServer {
public:
    ContentServer();
    ~ContentServer();
    ContentServer(const ContentServer &) = delete;
    ContentServer &operator=(const ContentServer &) = delete;

    /// Whether it started and listens.
    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    /// The app's base address for it: "http://127.0.0.1:PORT/".
    QUrl baseUrl() const;
    /// What the server has logged so far.
    QString log();
    /// The server's --data folder, for its other commands (`reports --data`).
    QString dataDir() const { return m_data.path(); }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    QByteArray m_log;
    int m_port = 0;
};

} // namespace vastelo::test
