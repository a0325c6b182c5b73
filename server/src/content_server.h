#pragma once
// The app's paths under the base path, the health path and the forms, served over the HTTP
// layer: the path table, rate limits, and the handlers. The server does not own the store.

#include "http_server.h"
#include "options.h"
#include "quiz_cache.h"
#include "rate_limiter.h"
#include "store.h"

#include <string>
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
    // A download answered from memory, when the cache holds the quiz under the database's
    // current commit stamp.
    std::optional<HttpResponse> cachedDownload(const HttpRequest &request);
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
};

} // namespace vastelo::server
