#include "content_server.h"

#include "owner_token.h"
#include "quiz_check.h"
#include "server_log.h"

#include <sys/socket.h>

#include <functional>

namespace vastelo::server {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char *kTextType = "text/plain; charset=utf-8";
constexpr const char *kJsonType = "application/json";
constexpr int kListenBacklog = 1024;

// Why this worker thread's current request was refused, for the log line that the server
// writes once the reply has gone out. Set only by the handlers below.
thread_local std::string t_refusal;

void refuse(Response &response, int status, const char *body, std::string reason) {
  response.status = status;
  response.set_content(body, kTextType);
  t_refusal = std::move(reason);
}

void sendJson(Response &response, std::string body) {
  response.set_header("Cache-Control", "no-cache");
  response.set_content(std::move(body), kJsonType);
}

// What the log says about a refusal that the HTTP layer made before any handler ran.
std::string reasonOfStatus(int status) {
  switch (status) {
    case 400: return "malformed request";
    case 404: return "no such path";
    case 413: return "request larger than " + std::to_string(kMaxUploadBytes) + " bytes";
    case 414: return "request line too long";
    default: return "HTTP status " + std::to_string(status);
  }
}

std::string regexEscaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Runs `handler`, turning a failure of the database (or anything else unexpected) into a
// plain refusal; no exception text ever reaches the client.
httplib::Server::Handler guarded(std::function<void(const Request &, Response &)> handler) {
  return [handler = std::move(handler)](const Request &request, Response &response) {
    try {
      handler(request, response);
    } catch (const StoreError &error) {
      refuse(response, 503, "Error", std::string("database unavailable: ") + error.what());
    } catch (const std::exception &error) {
      refuse(response, 500, "Error", std::string("internal error: ") + error.what());
    }
  };
}

}  // namespace

ContentServer::ContentServer(const Options &options, Store &store)
    : m_options(options),
      m_store(store),
      m_countLimit(options.countPerMinute),
      m_uploadLimit(options.uploadPerMinute) {
  const std::size_t threads = m_options.threads;
  m_http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  m_http.set_payload_max_length(kMaxUploadBytes);
  // Every reply says what it is and must be taken as that: quizzes and corrections are JSON
  // written by users and makers, never to be sniffed into something a browser would run.
  m_http.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  m_http.set_keep_alive_max_count(1000);
  m_http.set_tcp_nodelay(true);
  m_http.set_socket_options([this](int socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (m_socket < 0) m_socket = socket;
  });
  m_http.set_error_handler([](const Request &, Response &response) {
    if (response.body.empty())
      response.set_content(response.status == 404 ? "Not Found" : "Error", kTextType);
  });
  m_http.set_logger([](const Request &request, const Response &response) {
    if (response.status >= 400) {
      const std::string reason = t_refusal.empty() ? reasonOfStatus(response.status) : t_refusal;
      logLine("refused " + request.method + " " + request.path + " from " + request.remote_addr +
              ": " + std::to_string(response.status) + " " + reason);
    }
    t_refusal.clear();
  });
  route();
}

void ContentServer::route() {
  const std::string base = regexEscaped(m_options.basePath);
  const auto bindHandler = [this](void (ContentServer::*member)(const Request &, Response &)) {
    return guarded([this, member](const Request &request, Response &response) {
      (this->*member)(request, response);
    });
  };
  m_http.Get(base + R"(apps/quiz/count\.php)", bindHandler(&ContentServer::handleCount));
  m_http.Post(base + R"(apps/quiz/uploadQuiz\.php)", bindHandler(&ContentServer::handleUpload));
  m_http.Get(base + R"(apps/quiz/uploadedQuiz/([^/]*)\.json)",
             bindHandler(&ContentServer::handleDownload));
  m_http.Get(base + R"(apps/quiz/Vastelo/question\.json)",
             bindHandler(&ContentServer::handleCorrections));
  m_http.Get(base + "health", bindHandler(&ContentServer::handleHealth));
}

bool ContentServer::bind() {
  if (m_options.port == 0) {
    m_port = m_http.bind_to_any_port(m_options.listen);
  } else {
    m_port = m_http.bind_to_port(m_options.listen, m_options.port) ? m_options.port : -1;
  }
  if (m_port <= 0) {
    logLine("cannot listen on " + m_options.listen + " port " + std::to_string(m_options.port));
    return false;
  }
  // The HTTP library listens with a short queue; a longer one keeps bursts of clients from
  // waiting for SYN retries. Listening again on a listening socket only changes its backlog.
  if (m_socket >= 0) ::listen(m_socket, kListenBacklog);
  return true;
}

void ContentServer::serve() {
  if (m_stopRequested) return;
  m_http.listen_after_bind();
}

void ContentServer::stop() {
  m_stopRequested = true;
  m_http.stop();
}

void ContentServer::handleCount(const Request &request, Response &response) {
  if (!m_countLimit.allow(request.remote_addr)) {
    response.set_header("Retry-After", std::to_string(m_countLimit.retryAfterSeconds()));
    return refuse(response, 429, "Error", "too many new codes from this client");
  }
  const std::string token = newOwnerToken();
  const std::int64_t code = m_store.issueCode(sha256Hex(token));
  response.set_header(kOwnerTokenHeader, token);
  response.set_header("Cache-Control", "no-store");
  response.set_content(std::to_string(code), kTextType);
}

void ContentServer::handleUpload(const Request &request, Response &response) {
  if (!m_uploadLimit.allow(request.remote_addr)) {
    response.set_header("Retry-After", std::to_string(m_uploadLimit.retryAfterSeconds()));
    return refuse(response, 429, "Error", "too many uploads from this client");
  }
  if (!request.is_multipart_form_data())
    return refuse(response, 400, "Error", "not multipart form data");
  if (request.files.size() != 1 || !request.has_file("myfile"))
    return refuse(response, 400, "Error", "not exactly one part, named myfile");
  const httplib::MultipartFormData &file = request.get_file_value("myfile");
  const auto code = shareCodeOfFileName(file.filename);
  if (!code) return refuse(response, 400, "Error", "file name is not a share code + .json");
  const std::string token = request.get_header_value(kOwnerTokenHeader);
  if (token.empty())
    return refuse(response, 403, "Error", "no owner token for code " + std::to_string(*code));
  if (auto problem = quizProblem(file.content))
    return refuse(response, 400, "Error", "quiz for code " + std::to_string(*code) + ": " +
                                              *problem);
  switch (m_store.putQuiz(*code, sha256Hex(token), file.content)) {
    case PutResult::UnknownCode:
      return refuse(response, 403, "Error", "code " + std::to_string(*code) + " never issued");
    case PutResult::WrongToken:
      return refuse(response, 403, "Error", "wrong owner token for code " + std::to_string(*code));
    case PutResult::Stored:
      break;
  }
  logLine("stored quiz " + std::to_string(*code) + " (" + std::to_string(file.content.size()) +
          " bytes) from " + request.remote_addr);
  response.set_content("OK", kTextType);
}

void ContentServer::handleDownload(const Request &request, Response &response) {
  const auto code = parseShareCode(request.matches[1].str());
  if (!code) return refuse(response, 404, "Not Found", "not a share code");
  auto quiz = m_store.quiz(*code);
  if (!quiz) return refuse(response, 404, "Not Found", "no quiz under code " + std::to_string(*code));
  sendJson(response, std::move(*quiz));
}

void ContentServer::handleCorrections(const Request &, Response &response) {
  // Until the makers set a map, an empty one: the app stores whatever it downloads as its
  // override map, and an empty map changes no question.
  sendJson(response, m_store.corrections().value_or("{}"));
}

void ContentServer::handleHealth(const Request &, Response &response) {
  m_store.ping();
  response.set_header("Cache-Control", "no-store");
  response.set_content("OK", kTextType);
}

}  // namespace vastelo::server
