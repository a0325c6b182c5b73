/*
 * Starts a server executable through QProcess with its two output streams merged, and reads the
 * output until the listening line gives the port. Failure is not thrown: m_port simply stays 0, so
 * running() is false and callers must ask it before using baseUrl(). The constructor and log()
 * both append to m_log, because reading from the process consumes the output.
 */
#include "harness/contentServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace vastelo::test {

ContentServer::ContentServer()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(VASTELO_SERVER_BINARY),
                    {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                     m_data.path()});
    if (!m_process.waitForStarted(10000))
        return;
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:/]+:(\\d+)"));
    // A start takes milliseconds; the deadline only guards against a server that hangs.
    QDeadlineTimer deadline(20000);
    // A server that exits early ends the loop without waiting for the deadline.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        // The time left may reach 0 after the loop test, so at least 1 ms is passed.
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        m_log += m_process.readAll();
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(m_log));
        if (m.hasMatch()) {
            m_port = m.captured(1).toInt();
            return;
        }
    }
}

ContentServer::~ContentServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Waiting also lets QProcess collect the exit before the object is destroyed.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QUrl ContentServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

QString ContentServer::log()
{
    m_log += m_process.readAll();
    return QString::fromUtf8(m_log);
}

} // namespace vastelo::test
