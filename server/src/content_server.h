#pragma once
// The app's paths under the base path, the health path and the forms, served over the HTTP
// layer: the path table, rate limits, and the handlers. The server does not own the store.

#include "http_server.h"
#include "options.h"
#include "quiz_cache.h"
#include "rate_limiter.h"
#include "store.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vastelo::server {

class ContentServer final : public HttpService {
public:
    // `store` must outlive the server.
    ContentServer(const Options &options, Store &store);

    // Binds the listening socket; false (with a log line) when that fails. Afterwards `port()`
    // is the bound port, also when the options asked for 0.
    bool bind() { return m_http.bind(); }
    int port() const { return m_http.port(); }
    // The HTTP layer's I/O threads, fixed at construction.
    unsigned ioThreads() const { return m_http.ioThreads(); }

    // Serves until `stop()`; returns after the requests in progress have been answered.
    void serve() { m_http.serve(); }

    // Safe to call from any thread, also before `serve()` has started.
    void stop() { m_http.stop(); }

    Admission admit(const HttpRequest &request) override;
    HttpResponse serve(const HttpRequest &request) override;

private:
    enum class Path { Count, Upload, Download, Corrections, Health, Report, Feedback };
    struct Route {
        Path path;
        std::vector<std::string> methods;
        std::size_t maxBody;
    };
    // The route of `path`, or nothing; the share code of a download in `code`.
    const Route *routeOf(const std::string &path, std::string *code = nullptr) const;

    HttpResponse count(const HttpRequest &request);
    HttpResponse upload(const HttpRequest &request);
    HttpResponse download(const HttpRequest &request, const std::string &code);
    // Answers a download from memory when the cache holds the quiz under the database's
    // current commit stamp; leaves `admission` as it is otherwise.
    void cachedDownload(const HttpRequest &request, Admission &admission);
    HttpResponse corrections(const HttpRequest &request);
    HttpResponse health();
    HttpResponse form(const HttpRequest &request, Path path);

    const Options m_options;
    Store &m_store;
    std::vector<Route> m_routes;
    RateLimiter m_countLimit;
    RateLimiter m_uploadLimit;
    RateLimiter m_reportLimit;
    QuizCache m_quizzes;
    HttpServer m_http;

    // Whole download replies, headers and body, kept by each I/O thread for itself: a download
    // answered from here takes no lock and touches no memory that another thread writes.
    // Valid under one commit stamp, like the quiz cache they are made from.
    struct alignas(64) ThreadReplies {
        std::string stamp;
        std::size_t bytes = 0;
        std::unordered_map<std::int64_t, std::shared_ptr<const std::string>> wires;
    };
    std::vector<ThreadReplies> m_threadReplies; // one per I/O thread, used by that thread alone
};

} // namespace vastelo::server
