#pragma once
// The HTTP/1.1 layer of vastelo-server: asynchronous sockets on a fixed number of I/O threads
// (no thread per connection), every request bounded while it is read, and the service's work
// run on a separate bounded pool so that a slow database never stalls accepting or reading.
//
// Limits, each refused cheaply, logged (rate-limited) with the client's address and reason:
// request line (414), header block size and count (431), body size whether sent with
// Content-Length or chunked (413 as soon as it is exceeded), a deadline for the headers and
// one for the whole body (408, connection closed), open connections in total and per client
// address, the idle time of a kept-alive connection, and at most one byte range (416).

#include "http_types.h"
#include "options.h"
#include "refusal_log.h"

#include <cstddef>
#include <memory>
#include <string>

namespace vastelo::server {

inline constexpr std::size_t kMaxRequestLineBytes = 8 * 1024;
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;

// What the service does with a request whose headers have been read.
struct Admission {
    // Set when the request is answered at once, without the work pool: refused (unknown
    // path, method, rate limit...) or served from memory.
    std::optional<HttpResponse> reply;
    // Set instead of `reply` for a reply already in its bytes (see wireReply), written as it
    // stands; only for requests with `keepAlive` set.
    std::shared_ptr<const std::string> wire;
    // The largest body this request may carry; 0 for requests without one.
    std::size_t maxBody = 0;
};

// The bytes written for `reply` as a 200-class answer on a connection that stays open, headers
// and body. A reply kept in this form is written again without being built again.
std::string wireReply(HttpResponse reply);

// The processor cores this process may run on; at least 1.
unsigned usableCores();

// The number of I/O threads when the options leave it to the server: one per four cores, at
// least one. An I/O thread's part of a request is small (read the headers, write a kept reply
// or hand the request to the work pool) beside the kernel's network work for it and beside the
// TLS proxy that fronts the server on the same machine, so the other cores are left to those
// and to the database pool. Fewer loops, each holding more connections, also find several
// requests ready per wake-up instead of sleeping and being woken for each one: every wake-up
// costs the sending side a cross-core interrupt (on a virtual machine, an exit to the host).
unsigned defaultIoThreads(unsigned cores);

// What the HTTP layer serves. Both functions may be called from several threads at once.
class HttpService {
public:
    virtual ~HttpService() = default;
    // Runs on an I/O thread once the headers are read (`request.body` is still empty): must be
    // quick and must not touch the database.
    virtual Admission admit(const HttpRequest &request) = 0;
    // Runs on the work pool with the whole request; may block on the database.
    virtual HttpResponse serve(const HttpRequest &request) = 0;
};

class HttpServer {
public:
    // `service` must outlive the server. Reads the limits, thread counts and trusted proxies
    // from `options`.
    HttpServer(const Options &options, HttpService &service);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Binds the listening socket; false (with a log line) when that fails. Afterwards `port()`
    // is the bound port, also when the options asked for 0.
    bool bind();
    int port() const;

    // The number of I/O threads, fixed at construction.
    unsigned ioThreads() const;

    // Serves until `stop()`; returns once the requests in progress have been answered.
    void serve();

    // Stops accepting and lets the requests in progress finish. Safe from any thread, at any
    // time, any number of times.
    void stop();

    // The sockets, sessions and pools; only http_server.cpp knows it.
    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace vastelo::server
