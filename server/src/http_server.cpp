#include "http_server.h"

#include "client_address.h"
#include "server_log.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <sched.h>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vastelo::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
// Sockets and timers bound to their own event loop's executor type: no type-erased executor
// is copied on every operation.
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;
using Timer = net::basic_waitable_timer<Clock, net::wait_traits<Clock>, Executor>;
using std::chrono::seconds;

constexpr int kListenBacklog = 1024;
// The service's work for one request (the database, mostly) must be done by then; the
// client gets 503 otherwise and the late result is dropped.
constexpr auto kWorkDeadline = seconds(10);
// Time for a reply to reach the client; a client that does not read is dropped.
constexpr auto kWriteDeadline = seconds(60);
// How long, and how much, a refused client may still send before the connection closes.
constexpr auto kLinger = seconds(1);
constexpr std::size_t kLingerBytes = 256 * 1024;
// What a connection over the caps gets before it is closed: fixed bytes, no parsing.
constexpr std::string_view kBusyReply =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "Content-Length: 5\r\nConnection: close\r\nRetry-After: 1\r\n\r\nError";

std::string peerAddress(const Socket &socket)
{
    error_code error;
    const auto endpoint = socket.remote_endpoint(error);
    if (error)
        return "unknown";
    return normaliseAddress(endpoint.address().to_string()).value_or("unknown");
}

// The message written for `reply`; `keep` leaves the connection open.
http::response<http::string_body> messageOf(HttpResponse reply, bool keep)
{
    http::response<http::string_body> message;
    message.version(11);
    message.result(static_cast<unsigned>(reply.status));
    message.set(http::field::content_type, reply.contentType);
    // Every reply says what it is and must be taken as that: quizzes and corrections are
    // JSON written by users and makers, never to be sniffed into something a browser runs.
    message.set("X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : reply.headers)
        message.set(name, value);
    message.body() = std::move(reply.body);
    message.keep_alive(keep);
    message.prepare_payload();
    return message;
}

} // namespace

namespace {

// The bytes of `reply` on the wire, headers and body; `keep` leaves the connection open.
std::string serialized(HttpResponse reply, bool keep)
{
    auto message = messageOf(std::move(reply), keep);
    std::string out;
    out.reserve(message.body().size() + 512);
    http::serializer<false, http::string_body> serializer{message};
    error_code error;
    do {
        serializer.next(error, [&](error_code &, const auto &buffers) {
            for (const auto buffer : beast::buffers_range_ref(buffers))
                out.append(static_cast<const char *>(buffer.data()), buffer.size());
            serializer.consume(beast::buffer_bytes(buffers));
        });
    } while (!error && !serializer.is_done());
    return out;
}

} // namespace

std::string wireReply(HttpResponse reply)
{
    return serialized(std::move(reply), true);
}

unsigned usableCores()
{
    // The cores this process may run on (a CPU set or taskset narrows them), not merely those
    // the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned defaultIoThreads(unsigned cores)
{
    return std::max(1u, (cores + 3) / 4);
}

// Counts open connections per client address for the caps; sessions take a place when they
// are accepted and give it back when they end.
class ConnectionCounter {
public:
    ConnectionCounter(std::size_t total, std::size_t perClient)
        : m_total(total), m_perClient(perClient)
    {}

    // Empty when there is room; otherwise the reason for the refusal.
    std::string take(const std::string &address, bool exempt)
    {
        std::lock_guard lock(m_mutex);
        if (m_open >= m_total)
            return "too many open connections";
        std::size_t &mine = m_byAddress[address];
        if (!exempt && mine >= m_perClient)
            return "too many open connections from this address";
        ++mine;
        ++m_open;
        return {};
    }
    void give(const std::string &address)
    {
        std::lock_guard lock(m_mutex);
        --m_open;
        auto found = m_byAddress.find(address);
        if (found != m_byAddress.end() && --found->second == 0)
            m_byAddress.erase(found);
    }

private:
    const std::size_t m_total;
    const std::size_t m_perClient;
    std::mutex m_mutex;
    std::size_t m_open = 0;
    std::unordered_map<std::string, std::size_t> m_byAddress;
};

class Session;

class HttpServer::Impl {
public:
    Impl(const Options &options, HttpService &service)
        : options(options), service(service), proxies(options.trustedProxies),
          counter(options.maxConnections, options.maxConnectionsPerClient), work(options.threads),
          loops(makeLoops(options.ioThreads)), acceptor(*loops.front())
    {
        for (auto &loop : loops)
            guards.emplace_back(loop->get_executor());
    }

    // One event loop per I/O thread, each run by its thread alone: a single loop shared by
    // all threads makes its one reactor the bottleneck under load.
    static std::vector<std::unique_ptr<net::io_context>> makeLoops(unsigned count)
    {
        if (count == 0)
            count = defaultIoThreads(usableCores());
        std::vector<std::unique_ptr<net::io_context>> out;
        for (unsigned i = 0; i < count; ++i)
            out.push_back(std::make_unique<net::io_context>(1));
        return out;
    }

    // The I/O thread of the next accepted connection, in turn.
    unsigned nextLoop() { return static_cast<unsigned>(nextLoopIndex++ % loops.size()); }

    bool bind();
    void accept();
    void refuseConnection(Socket socket, const std::string &address, const std::string &why);
    void logRefusal(const std::string &kind, const std::string &line) { refusals.log(kind, line); }

    void enroll(const std::shared_ptr<Session> &session);
    void forget(Session *session);

    const Options options;
    HttpService &service;
    TrustedProxies proxies;
    ConnectionCounter counter;
    RefusalLog refusals;
    net::thread_pool work;
    std::vector<std::unique_ptr<net::io_context>> loops;
    // Keep every loop running while it has no connection, until stop().
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::size_t nextLoopIndex = 0;
    tcp::acceptor acceptor;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::mutex sessionsMutex;
    std::unordered_map<Session *, std::weak_ptr<Session>> sessions;
};

// One client connection: reads one request at a time, hands it to the service on the work
// pool and writes the reply. Everything of a session runs on the thread of its event loop.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl &server, Socket socket, std::string peer, unsigned ioThread)
        : m_server(server), m_stream(std::move(socket)), m_timer(m_stream.get_executor()),
          m_peer(std::move(peer)), m_ioThread(ioThread),
          m_tick(seconds(
              std::max(1u, std::min({server.options.headerSeconds, server.options.bodySeconds,
                                     server.options.idleSeconds,
                                     static_cast<unsigned>(kWorkDeadline.count())}))))
    {}

    ~Session()
    {
        releaseSlot();
        m_server.forget(this);
    }

    void start()
    {
        // Replies are first written straight away (see respondWith): a full socket buffer must
        // say so instead of blocking the I/O thread.
        error_code ignored;
        m_stream.non_blocking(true, ignored);
        net::dispatch(m_stream.get_executor(),
                      beast::bind_front_handler(&Session::awaitRequest, shared_from_this()));
    }

    // Closes the connection if it is waiting for a request or still reading its headers; a
    // request that has been read is answered first (and the connection closed after it).
    void shutdownWhenIdle()
    {
        net::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            if (self->m_idle)
                self->close();
        });
    }

private:
    // Waits for the first bytes of the next request under the idle deadline, then reads the
    // headers under their own deadline, which does not restart with every byte.
    void awaitRequest()
    {
        if (m_server.stopping)
            return close();
        if (m_buffer.size() > 0)
            return readHeader();
        m_idle = true;
        const auto now = Clock::now();
        m_headerStart = now;
        arm(now + seconds(m_firstRequest ? m_server.options.headerSeconds
                                         : m_server.options.idleSeconds));
        m_stream.async_read_some(m_buffer.prepare(4096), [self = shared_from_this()](
                                                             error_code error, std::size_t bytes) {
            if (error)
                return self->close(); // idle client gone or timed out: nothing to say
            self->m_buffer.commit(bytes);
            self->readHeader();
        });
    }

    void readHeader()
    {
        m_parser.emplace();
        m_parser->header_limit(kMaxHeaderBytes);
        m_parser->body_limit(kMaxBodyLimit);
        m_request = HttpRequest{};
        // A kept-alive client's header deadline runs from its first byte; a new connection's
        // from the accept. It does not restart with every byte.
        if (!m_firstRequest)
            m_headerStart = Clock::now();
        m_firstRequest = false;
        arm(m_headerStart + seconds(m_server.options.headerSeconds));
        // A request whose headers came whole in one read, as nearly all do, is parsed at once
        // instead of by a round through the event loop.
        if (m_buffer.size() > 0) {
            error_code error;
            m_buffer.consume(m_parser->put(m_buffer.data(), error));
            if (error != http::error::need_more)
                return onHeader(error);
        }
        http::async_read_header(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](error_code error, std::size_t) { self->onHeader(error); });
    }

    // What passing the current deadline does.
    enum class Expiry {
        None,
        CancelIo, // the read or write in progress ends with `m_timedOut` set
        WorkLate, // the work pool took too long: 503
    };

    // Starts the deadline of the read or write that follows: when it passes first, the
    // operation is cancelled and ends with `m_timedOut` set, so that a 408 can still be written.
    void arm(Clock::time_point deadline) { setDeadline(deadline, Expiry::CancelIo); }

    void disarm() { m_expiry = Expiry::None; }

    // One deadline at a time. The timer is only started anew when it would wake too late:
    // it never sleeps longer than `m_tick`, the shortest span any later deadline is set to,
    // so deadlines that move on with every request cost no timer operation at all.
    void setDeadline(Clock::time_point deadline, Expiry expiry)
    {
        m_deadline = deadline;
        m_expiry = expiry;
        m_timedOut = false;
        if (!m_timerWaiting || m_timerAt > deadline)
            startTimer(std::min(deadline, Clock::now() + m_tick));
    }

    void startTimer(Clock::time_point at)
    {
        m_timerWaiting = true;
        m_timerAt = at;
        const unsigned generation = ++m_generation;
        m_timer.expires_at(at);
        m_timer.async_wait([self = shared_from_this(), generation](error_code error) {
            if (error || generation != self->m_generation)
                return;
            self->m_timerWaiting = false;
            self->onTimer();
        });
    }

    void onTimer()
    {
        if (m_expiry == Expiry::None || m_closed)
            return;
        const auto now = Clock::now();
        if (now < m_deadline)
            return startTimer(std::min(m_deadline, now + m_tick));
        const Expiry expiry = m_expiry;
        m_expiry = Expiry::None;
        if (expiry == Expiry::CancelIo) {
            m_timedOut = true;
            error_code ignored;
            m_stream.cancel(ignored);
        } else if (!m_answered) {
            m_answered = true;
            HttpResponse late = HttpResponse::refusal(
                503, "Error", "slow work", "no answer within the deadline of the work pool");
            // The work goes on and its result is dropped; closing keeps it from being taken
            // for the answer to a next request on this connection.
            late.close = true;
            respond(std::move(late));
        }
    }

    void onHeader(error_code error)
    {
        m_idle = false;
        disarm();
        if (error && m_timedOut)
            return refuseEarly(408, "slow headers",
                               "headers not complete within " +
                                   std::to_string(m_server.options.headerSeconds) + " s");
        if (error) {
            if (error == http::error::header_limit) {
                // The parser takes the request line on its own before the fields: without a target
                // it never got to its end.
                if (m_parser->get().target().empty())
                    return refuseEarly(414, "request line too long",
                                       "request line longer than " +
                                           std::to_string(kMaxRequestLineBytes) + " bytes");
                return refuseEarly(431, "headers too large",
                                   "header block larger than " + std::to_string(kMaxHeaderBytes) +
                                       " bytes");
            }
            if (error == http::error::body_limit)
                return refuseBodyTooLarge();
            if (error == http::error::end_of_stream || error == net::error::eof ||
                error == net::error::connection_reset || error == http::error::partial_message)
                return close();
            return refuseEarly(400, "malformed request", "malformed request: " + error.message());
        }
        const auto &header = m_parser->get();
        const std::string_view target = header.target();
        m_request.method = std::string(header.method_string());
        const auto query = target.find('?');
        m_request.path = std::string(target.substr(0, query));
        if (query != std::string_view::npos)
            m_request.query = std::string(target.substr(query + 1));
        std::size_t fields = 0;
        for (auto it = header.begin(); it != header.end(); ++it)
            ++fields;
        m_request.client =
            m_server.proxies.clientOf(m_peer, std::string(header["X-Forwarded-For"]));
        if (target.size() > kMaxRequestLineBytes)
            return refuseEarly(414, "request line too long",
                               "request line longer than " + std::to_string(kMaxRequestLineBytes) +
                                   " bytes");
        if (fields > kMaxHeaderFields)
            return refuseEarly(431, "headers too large",
                               std::to_string(fields) + " header fields, more than " +
                                   std::to_string(kMaxHeaderFields));
        m_request.contentType = std::string(header[http::field::content_type]);
        m_request.ownerToken = std::string(header["X-Owner-Token"]);
        m_request.range = std::string(header[http::field::range]);
        m_keepAlive = header.keep_alive();
        const bool hasBody = !m_parser->is_done();
        // One range at most: a list of ranges would make the reply a multipart document many
        // times the size of the file.
        if (m_request.range.find(',') != std::string::npos) {
            HttpResponse reply =
                HttpResponse::refusal(416, "", "range list", "more than one range");
            reply.close = hasBody; // its body stays unread
            return respond(std::move(reply));
        }

        m_request.keepAlive = m_keepAlive && !hasBody && !m_server.stopping;
        m_request.ioThread = m_ioThread;
        Admission admission = m_server.service.admit(m_request);
        if (admission.wire && m_request.keepAlive)
            return respondWith(std::move(admission.wire));
        if (admission.reply) {
            if (hasBody)
                admission.reply->close = true; // its body stays unread
            return respond(std::move(*admission.reply));
        }
        if (!hasBody)
            return dispatchWork();
        const auto length = m_parser->content_length();
        m_bodyLimit = admission.maxBody;
        if ((length && *length > m_bodyLimit) || m_bodyLimit == 0)
            return refuseBodyTooLarge();
        m_parser->body_limit(m_bodyLimit);
        // A chunked body would otherwise grow by doubling, holding up to twice the limit
        // while it is copied; with a length the parser reserves that length itself.
        if (!length)
            m_parser->get().body().reserve(m_bodyLimit);
        if (beast::iequals(header[http::field::expect], "100-continue"))
            return sendContinue();
        readBody();
    }

    void sendContinue()
    {
        auto reply =
            std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        arm(Clock::now() + kWriteDeadline);
        http::async_write(m_stream, *reply,
                          [self = shared_from_this(), reply](error_code error, std::size_t) {
                              if (error)
                                  return self->close();
                              self->readBody();
                          });
    }

    void readBody()
    {
        arm(Clock::now() + seconds(m_server.options.bodySeconds));
        http::async_read(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](error_code error, std::size_t) { self->onBody(error); });
    }

    void onBody(error_code error)
    {
        disarm();
        if (error == http::error::body_limit)
            return refuseBodyTooLarge();
        if (error && m_timedOut)
            return refuseEarly(408, "slow body",
                               "body not complete within " +
                                   std::to_string(m_server.options.bodySeconds) + " s");
        if (error) {
            // The client hung up or sent a broken frame: nothing can be answered, but the
            // refusal is worth a line.
            logRefusal(400, "incomplete body", "body cut off: " + error.message());
            return close();
        }
        m_request.body = std::move(m_parser->get().body());
        dispatchWork();
    }

    // Hands the request to the work pool; the reply comes back to this strand. The first of
    // the reply and the deadline answers.
    void dispatchWork()
    {
        m_answered = false;
        setDeadline(Clock::now() + kWorkDeadline, Expiry::WorkLate);
        // The session keeps what the log needs; the work gets the body.
        std::string body = std::move(m_request.body);
        HttpRequest request = m_request;
        request.body = std::move(body);
        net::post(m_server.work, [self = shared_from_this(), request = std::move(request)] {
            HttpResponse reply;
            try {
                reply = self->m_server.service.serve(request);
            } catch (const std::exception &failure) {
                reply = HttpResponse::refusal(500, "Error", "internal error",
                                              std::string("internal error: ") + failure.what());
            }
            net::dispatch(self->m_stream.get_executor(),
                          [self, reply = std::move(reply)]() mutable {
                              if (self->m_answered)
                                  return;
                              self->m_answered = true;
                              self->disarm();
                              self->respond(std::move(reply));
                          });
        });
    }

    void refuseBodyTooLarge()
    {
        HttpResponse reply =
            HttpResponse::refusal(413, "Error", "body too large",
                                  "request larger than " + std::to_string(m_bodyLimit) + " bytes");
        reply.close = true;
        respond(std::move(reply));
    }

    // A refusal before the request could be read whole: the connection cannot be reused.
    void refuseEarly(int status, const char *kind, std::string reason)
    {
        HttpResponse reply = HttpResponse::refusal(status, "Error", kind, std::move(reason));
        reply.close = true;
        respond(std::move(reply));
    }

    void logRefusal(int status, const std::string &kind, const std::string &reason)
    {
        const std::string method = m_request.method.empty() ? "request" : m_request.method;
        const std::string path = m_request.path.empty() ? "" : " " + m_request.path;
        const std::string client = m_request.client.empty() ? m_peer : m_request.client;
        m_server.logRefusal(kind, "refused " + method + path + " from " + client + ": " +
                                      std::to_string(status) + " " + reason);
    }

    void respond(HttpResponse reply)
    {
        if (reply.status >= 400)
            logRefusal(reply.status,
                       reply.kind.empty() ? "HTTP " + std::to_string(reply.status) : reply.kind,
                       reply.reason.empty() ? "HTTP status " + std::to_string(reply.status)
                                            : reply.reason);
        // A reply to HEAD has no body; it is refused anyway, and closing spares the client from
        // guessing where the next reply starts.
        if (m_request.method == "HEAD") {
            reply.body.clear();
            reply.close = true;
        }
        const bool keep = m_keepAlive && !reply.close && !m_server.stopping;
        const bool unread = reply.close;
        write(std::make_shared<const std::string>(serialized(std::move(reply), keep)), keep,
              unread);
    }

    // Writes a reply kept in its bytes; the connection stays open.
    void respondWith(std::shared_ptr<const std::string> wire)
    {
        write(std::move(wire), true, false);
    }

    // Writes a reply's bytes at once when the socket takes them all, as it nearly always does,
    // so that what follows (the next request, or the close) happens in the same turn; the rest,
    // if any, when the socket has room.
    void write(std::shared_ptr<const std::string> bytes, bool keep, bool unread)
    {
        error_code error;
        const std::size_t sent = m_stream.write_some(net::buffer(*bytes), error);
        if (error && error != net::error::would_block && error != net::error::try_again)
            return close();
        if (!error && sent == bytes->size()) {
            // Pipelined requests wait for the loop, so that they cannot stack up on the stack.
            if (keep && !unread && m_buffer.size() > 0)
                return net::post(m_stream.get_executor(), [self = shared_from_this()] {
                    self->afterWrite({}, true, false);
                });
            return afterWrite({}, keep, unread);
        }
        arm(Clock::now() + kWriteDeadline);
        const auto rest = net::buffer(*bytes) + (error ? 0 : sent);
        net::async_write(
            m_stream, rest,
            [self = shared_from_this(), bytes = std::move(bytes), keep,
             unread](error_code error, std::size_t) { self->afterWrite(error, keep, unread); });
    }

    void afterWrite(error_code error, bool keep, bool unread)
    {
        if (error)
            return close();
        if (unread)
            return lingerAndClose();
        if (!keep)
            return close();
        awaitRequest();
    }

    // After a refusal that left part of the request unread: closing at once would reset the
    // connection and could destroy the reply before the client reads it. Stop sending, take
    // (and drop) a bounded amount of what still comes for a moment, then close.
    void lingerAndClose()
    {
        error_code ignored;
        m_stream.shutdown(tcp::socket::shutdown_send, ignored);
        arm(Clock::now() + kLinger);
        m_buffer.clear();
        linger(0);
    }

    void linger(std::size_t drained)
    {
        if (drained > kLingerBytes)
            return close();
        m_stream.async_read_some(
            m_buffer.prepare(16 * 1024),
            [self = shared_from_this(), drained](error_code error, std::size_t bytes) {
                if (error)
                    return self->close();
                self->m_buffer.clear();
                self->linger(drained + bytes);
            });
    }

    void close()
    {
        error_code ignored;
        m_stream.shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.close(ignored);
        m_closed = true;
        releaseSlot();
        disarm();
        // Lets go of the session now rather than when the timer would have woken.
        m_timer.cancel();
    }

    // Gives back the connection's place under the caps as soon as it is closed, rather than
    // once the last handler lets go of the session: a client that opens its next connection
    // right after reading a reply must not find its previous one still counted.
    void releaseSlot()
    {
        if (!m_counted)
            return;
        m_counted = false;
        m_server.counter.give(m_peer);
    }

    // Beast needs a body limit before the headers tell which path is asked; the path's own
    // limit is set once they have been read.
    static constexpr std::size_t kMaxBodyLimit = 1024 * 1024;

    HttpServer::Impl &m_server;
    Socket m_stream;
    Timer m_timer;
    const std::string m_peer;
    const unsigned m_ioThread;
    const Clock::duration m_tick;
    beast::flat_buffer m_buffer{kMaxHeaderBytes + 64 * 1024};
    std::optional<http::request_parser<http::string_body>> m_parser;
    HttpRequest m_request;
    Clock::time_point m_headerStart = Clock::now();
    std::size_t m_bodyLimit = kMaxBodyLimit;
    bool m_keepAlive = true;
    bool m_firstRequest = true;
    bool m_idle = false;
    bool m_answered = true;
    bool m_timedOut = false;
    bool m_closed = false;
    bool m_counted = true; // holds a place in the connection counter
    Clock::time_point m_deadline;
    Expiry m_expiry = Expiry::None;
    bool m_timerWaiting = false;
    Clock::time_point m_timerAt;
    unsigned m_generation = 0; // tells the timer's current wait from earlier ones
};

bool HttpServer::Impl::bind()
{
    error_code error;
    const auto address = net::ip::make_address(options.listen, error);
    if (!error) {
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
        acceptor.open(endpoint.protocol(), error);
        if (!error)
            acceptor.set_option(net::socket_base::reuse_address(true), error);
        if (!error)
            acceptor.bind(endpoint, error);
        if (!error)
            acceptor.listen(kListenBacklog, error);
    }
    if (error) {
        logLine("cannot listen on " + options.listen + " port " + std::to_string(options.port) +
                ": " + error.message());
        return false;
    }
    port = acceptor.local_endpoint().port();
    return true;
}

void HttpServer::Impl::accept()
{
    const unsigned ioThread = nextLoop();
    acceptor.async_accept(loops[ioThread]->get_executor(), [this, ioThread](error_code error,
                                                                            Socket socket) {
        if (error == net::error::operation_aborted || !acceptor.is_open())
            return;
        if (!error) {
            error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::string peer = peerAddress(socket);
            const std::string full = counter.take(peer, proxies.isTrusted(peer));
            if (full.empty()) {
                auto session =
                    std::make_shared<Session>(*this, std::move(socket), std::move(peer), ioThread);
                enroll(session);
                session->start();
            } else {
                refuseConnection(std::move(socket), peer, full);
            }
        } else if (error == net::error::no_descriptors) {
            // Out of file descriptors: take a breath instead of spinning on the same error.
            logRefusal("no descriptors", "cannot accept: " + error.message());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        accept();
    });
}

void HttpServer::Impl::refuseConnection(Socket socket, const std::string &address,
                                        const std::string &why)
{
    logRefusal("connection cap", "refused connection from " + address + ": 503 " + why);
    // Best effort and never blocking: the reply fits in any socket buffer of a new connection.
    error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(net::buffer(kBusyReply), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

void HttpServer::Impl::enroll(const std::shared_ptr<Session> &session)
{
    std::lock_guard lock(sessionsMutex);
    sessions.emplace(session.get(), session);
}

void HttpServer::Impl::forget(Session *session)
{
    std::lock_guard lock(sessionsMutex);
    sessions.erase(session);
}

HttpServer::HttpServer(const Options &options, HttpService &service)
    : m_impl(std::make_unique<Impl>(options, service))
{}

HttpServer::~HttpServer()
{
    m_impl->work.join();
}

bool HttpServer::bind()
{
    return m_impl->bind();
}

int HttpServer::port() const
{
    return m_impl->port;
}

unsigned HttpServer::ioThreads() const
{
    return static_cast<unsigned>(m_impl->loops.size());
}

void HttpServer::serve()
{
    if (m_impl->stopping)
        return;
    net::post(m_impl->acceptor.get_executor(), [this] { m_impl->accept(); });
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < m_impl->loops.size(); ++i)
        threads.emplace_back([this, i] { m_impl->loops[i]->run(); });
    m_impl->loops.front()->run();
    for (auto &thread : threads)
        thread.join();
    m_impl->work.join();
}

void HttpServer::stop()
{
    if (m_impl->stopping.exchange(true))
        return;
    net::post(m_impl->acceptor.get_executor(), [this] {
        error_code ignored;
        m_impl->acceptor.close(ignored);
        std::vector<std::shared_ptr<Session>> open;
        {
            std::lock_guard lock(m_impl->sessionsMutex);
            for (auto &[pointer, weak] : m_impl->sessions)
                if (auto session = weak.lock())
                    open.push_back(std::move(session));
        }
        for (auto &session : open)
            session->shutdownWhenIdle();
        // Each loop ends once its last connection has.
        for (auto &guard : m_impl->guards)
            guard.reset();
    });
}

} // namespace vastelo::server
