#pragma once
// One request as the HTTP layer hands it to the service, and the reply the service gives back.
// Plain values: they cross from the I/O threads to the database pool and back.

#include <string>
#include <utility>
#include <vector>

namespace vastelo::server {

inline constexpr const char *kTextType = "text/plain; charset=utf-8";
inline constexpr const char *kJsonType = "application/json";
inline constexpr const char *kHtmlType = "text/html; charset=utf-8";

struct HttpRequest {
    std::string method;      // as sent, e.g. "GET"
    std::string path;        // the target before "?", not decoded
    std::string query;       // the target after "?", not decoded; empty without one
    std::string client;      // the client's address (see Options::trustedProxies)
    std::string contentType; // the Content-Type header, empty when absent
    std::string ownerToken;  // the X-Owner-Token header, empty when absent
    std::string range;       // the Range header, empty when absent
    std::string body;
    // The reply may leave the connection open: the client keeps it alive, sent no body and
    // the server is not stopping.
    bool keepAlive = false;
    // Which of the server's I/O threads reads the request (0 to HttpServer::ioThreads() - 1).
    unsigned ioThread = 0;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = kTextType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Why the request was refused (status 400 and above), for the log; never sent.
    std::string reason;
    // What kind of refusal it is: refusals are rate-limited in the log per kind.
    std::string kind;
    // Close the connection after this reply (the request's body was left unread, say).
    bool close = false;

    static HttpResponse refusal(int status, std::string body, std::string kind, std::string reason)
    {
        HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        response.kind = std::move(kind);
        response.reason = std::move(reason);
        return response;
    }
};

} // namespace vastelo::server
