#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace platform {

class Clock;

/// Header name and value pairs, in order.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

/// How a request ended. Either the server answered (`isError` false: `status` is the HTTP
/// status, whatever it is), or no answer came (`isError` true: refused, unreachable, timed
/// out, or the downloaded file could not be written; `status` may be 0).
struct HttpResponse {
    bool isError = false;
    bool timedOut = false; ///< the error is the request's timeout
    QString errorText;
    int status = 0;
    HttpHeaders headers;
    /// The reply body. For a download it is empty after a 2xx reply (the body is in the file)
    /// and holds the server's text after any other status (the file was left alone).
    QByteArray body;

    bool isSuccess() const { return !isError && status >= 200 && status < 300; }
    /// The value of the first header named `name` (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

/// One file part of a multipart/form-data body.
struct MultipartFile {
    QString fieldName;
    QString fileName;
    QByteArray contentType;
    QByteArray content;
};

/// Options of one request. The timeout counts from the start of the request to its end, on
/// the platform clock; 0 or less means none.
struct HttpRequest {
    HttpRequest(QUrl url, HttpHeaders headers = {}, double timeoutMs = 0,
                QObject *context = nullptr)
        : url(std::move(url)), headers(std::move(headers)), timeoutMs(timeoutMs), context(context)
    {}

    QUrl url;
    HttpHeaders headers;
    double timeoutMs = 0;
    /// The request's callbacks die with this object, and the request is abandoned with it.
    QPointer<QObject> context;
};

/// Identifies a request; 0 is never a valid id.
using RequestId = quint64;

/// HTTP for the app: GET, POST (plain or multipart with one file part) and downloads into a
/// file. Every callback is called on the event thread, from the event loop (never from
/// inside the call that started the request); the completion callback exactly once per
/// request unless the request is cancelled, its context is destroyed or the Network is
/// destroyed first, in which case no callback is called at all.
///
/// Owns its QNetworkAccessManager and every reply. The clock runs the timeouts and must
/// outlive the Network.
class Network : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const HttpResponse &)>;
    using Progress = std::function<void(qint64 received, qint64 total)>; ///< total -1: unknown

    explicit Network(Clock &clock, QObject *parent = nullptr);
    ~Network() override;

    RequestId get(const HttpRequest &request, Completion done);
    /// POSTs `body` as is; the caller gives the content type among the headers.
    RequestId post(const HttpRequest &request, const QByteArray &body, Completion done);
    /// POSTs a multipart/form-data body with one file part; the content type header with the
    /// body's boundary is set here.
    RequestId post(const HttpRequest &request, const MultipartFile &file, Completion done);

    /// GETs `request.url` into the file `destination`. The body goes to a temporary file beside
    /// it, which replaces `destination` only when the whole body of a 2xx reply has arrived;
    /// any other outcome leaves an existing `destination` as it was. `progress` (may be empty)
    /// is called as bytes arrive, never after `done`.
    RequestId download(const HttpRequest &request, const QString &destination, Completion done,
                       Progress progress = {});

    /// Abandons a request without calling its callbacks. Unknown or finished ids are ignored.
    void cancel(RequestId id);
    /// Requests started and not yet finished or cancelled.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

private:
    struct Pending;
    RequestId start(const HttpRequest &request, QNetworkReply *reply, Completion done);
    QNetworkRequest makeRequest(const HttpRequest &request) const;
    /// Takes the request out of the pending ones and stops its reply and timer.
    std::unique_ptr<Pending> release(RequestId id);
    void finish(RequestId id, const HttpResponse &response);
    void onFinished(RequestId id);
    void onDownloadData(RequestId id);

    Clock &m_clock;
    QNetworkAccessManager *m_manager;
    RequestId m_nextId = 1;
    std::map<RequestId, std::unique_ptr<Pending>> m_pending;
};

} // namespace platform
