#include "platform/network.h"

#include "platform/clock.h"

#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcNetwork, "vastelo.network")

namespace platform {

namespace {

bool isSuccessStatus(int status)
{
    return status >= 200 && status < 300;
}

// Qt turns 4xx and 5xx statuses into errors of its own, which are answers of the server all
// the same. These errors instead mean that the reply did not arrive whole.
bool isTransportError(QNetworkReply::NetworkError e)
{
    using R = QNetworkReply;
    return (e > R::NoError && e <= R::UnknownNetworkError) ||
           (e >= R::ProxyConnectionRefusedError && e <= R::ProxyTimeoutError) ||
           e == R::UnknownProxyError || e == R::ProtocolFailure;
}

// A name or file name inside a quoted Content-Disposition parameter, escaped as browsers do
// for form uploads, so that a quote or line break cannot end the parameter or the header.
QByteArray dispositionParameter(const QString &value)
{
    QByteArray out = value.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

HttpResponse networkError(QString text, bool timedOut = false)
{
    HttpResponse r;
    r.isError = true;
    r.timedOut = timedOut;
    r.errorText = std::move(text);
    return r;
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

struct Network::Pending {
    QNetworkReply *reply = nullptr;
    Completion done;
    Progress progress;
    ClockId timer = 0;
    QMetaObject::Connection contextGone;
    // Downloads only.
    bool isDownload = false;
    QString destination;
    std::unique_ptr<QSaveFile> file; ///< opened on the first body byte of a 2xx reply
    QByteArray otherBody;            ///< the body of any other reply
};

Network::Network(Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_manager(new QNetworkAccessManager(this))
{}

Network::~Network()
{
    while (!m_pending.empty())
        release(m_pending.begin()->first);
}

QNetworkRequest Network::makeRequest(const HttpRequest &request) const
{
    QNetworkRequest r(request.url);
    for (const auto &[name, value] : request.headers)
        r.setRawHeader(name, value);
    return r;
}

RequestId Network::get(const HttpRequest &request, Completion done)
{
    return start(request, m_manager->get(makeRequest(request)), std::move(done));
}

RequestId Network::post(const HttpRequest &request, const QByteArray &body, Completion done)
{
    return start(request, m_manager->post(makeRequest(request), body), std::move(done));
}

RequestId Network::post(const HttpRequest &request, const MultipartFile &file, Completion done)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition",
                      "form-data; name=\"" + dispositionParameter(file.fieldName) +
                          "\"; filename=\"" + dispositionParameter(file.fileName) + '"');
    part.setRawHeader("Content-Type", file.contentType);
    part.setBody(file.content);
    multipart->append(part);
    // Qt sets the multipart content type with its boundary.
    QNetworkReply *reply = m_manager->post(makeRequest(request), multipart);
    multipart->setParent(reply);
    return start(request, reply, std::move(done));
}

RequestId Network::download(const HttpRequest &request, const QString &destination,
                            Completion done, Progress progress)
{
    QNetworkReply *reply = m_manager->get(makeRequest(request));
    const RequestId id = start(request, reply, std::move(done));
    Pending &p = *m_pending.at(id);
    p.isDownload = true;
    p.destination = destination;
    p.progress = std::move(progress);
    connect(reply, &QNetworkReply::readyRead, this, [this, id] { onDownloadData(id); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, id](qint64 received, qint64 total) {
                auto it = m_pending.find(id);
                if (it != m_pending.end() && it->second->progress)
                    it->second->progress(received, total);
            });
    return id;
}

RequestId Network::start(const HttpRequest &request, QNetworkReply *reply, Completion done)
{
    const RequestId id = m_nextId++;
    auto p = std::make_unique<Pending>();
    p->reply = reply;
    p->done = std::move(done);
    connect(reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
    if (request.timeoutMs > 0) {
        const double ms = request.timeoutMs;
        p->timer = m_clock.after(
            ms,
            [this, id, ms] {
                qCInfo(lcNetwork) << "request timed out after" << ms << "ms";
                finish(id, networkError(QStringLiteral("timed out after %1 ms").arg(ms), true));
            },
            1, reply);
    }
    if (request.context)
        p->contextGone =
            connect(request.context, &QObject::destroyed, this, [this, id] { release(id); });
    m_pending.emplace(id, std::move(p));
    return id;
}

void Network::cancel(RequestId id)
{
    release(id);
}

std::unique_ptr<Network::Pending> Network::release(RequestId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return nullptr;
    std::unique_ptr<Pending> p = std::move(it->second);
    m_pending.erase(it);
    m_clock.cancel(p->timer);
    disconnect(p->contextGone);
    // Disconnect first: abort() emits finished at once, and this request is over.
    p->reply->disconnect(this);
    if (p->reply->isRunning())
        p->reply->abort();
    p->reply->deleteLater();
    // An uncommitted QSaveFile removes its temporary file when it goes.
    return p;
}

void Network::finish(RequestId id, const HttpResponse &response)
{
    std::unique_ptr<Pending> p = release(id);
    if (p && p->done)
        p->done(response);
}

void Network::onDownloadData(RequestId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    Pending &p = *it->second;
    const int status = p.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray chunk = p.reply->readAll();
    if (!isSuccessStatus(status)) {
        p.otherBody += chunk;
        return;
    }
    if (!p.file) {
        p.file = std::make_unique<QSaveFile>(p.destination);
        if (!p.file->open(QIODevice::WriteOnly)) {
            const QString text =
                QStringLiteral("cannot write %1: %2").arg(p.destination, p.file->errorString());
            qCWarning(lcNetwork) << text;
            finish(id, networkError(text));
            return;
        }
    }
    if (p.file->write(chunk) != chunk.size()) {
        const QString text =
            QStringLiteral("cannot write %1: %2").arg(p.destination, p.file->errorString());
        qCWarning(lcNetwork) << text;
        finish(id, networkError(text));
    }
}

void Network::onFinished(RequestId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    QNetworkReply *reply = it->second->reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || isTransportError(error)) {
        qCInfo(lcNetwork) << "request to" << reply->url().toDisplayString()
                          << "failed:" << reply->errorString();
        finish(id, networkError(reply->errorString()));
        return;
    }

    HttpResponse r;
    r.status = status.toInt();
    r.headers = reply->rawHeaderPairs();
    if (!it->second->isDownload) {
        r.body = reply->readAll();
        finish(id, r);
        return;
    }

    onDownloadData(id); // whatever arrived since the last readyRead
    it = m_pending.find(id);
    if (it == m_pending.end())
        return; // the file could not be written; reported already
    Pending &p = *it->second;
    if (!isSuccessStatus(r.status)) {
        qCInfo(lcNetwork) << "download of" << reply->url().toDisplayString() << "answered"
                          << r.status << "; left" << p.destination << "as it was";
        r.body = p.otherBody;
        finish(id, r);
        return;
    }
    if (!p.file) { // an empty body
        p.file = std::make_unique<QSaveFile>(p.destination);
        p.file->open(QIODevice::WriteOnly);
    }
    if (!p.file->commit()) {
        const QString text =
            QStringLiteral("cannot replace %1: %2").arg(p.destination, p.file->errorString());
        qCWarning(lcNetwork) << text;
        finish(id, networkError(text));
        return;
    }
    finish(id, r);
}

} // namespace platform
