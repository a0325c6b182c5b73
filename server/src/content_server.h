#pragma once
// The HTTP side of vastelo-server: the app's paths under the base path, the health path,
// rate limits and the refusal log. The server does not own the store.

#include "options.h"
#include "rate_limiter.h"
#include "store.h"

#include <httplib.h>

#include <atomic>
#include <string>

namespace vastelo::server {

class ContentServer {
 public:
  // `store` must outlive the server.
  ContentServer(const Options &options, Store &store);

  // Binds the listening socket; false (with a log line) when that fails. Afterwards `port()`
  // is the bound port, also when the options asked for 0.
  bool bind();
  int port() const { return m_port; }

  // Serves until `stop()`; returns after the requests in progress have been answered.
  void serve();

  // Safe to call from any thread, also before `serve()` has started.
  void stop();

 private:
  void route();
  void handleCount(const httplib::Request &request, httplib::Response &response);
  void handleUpload(const httplib::Request &request, httplib::Response &response);
  void handleDownload(const httplib::Request &request, httplib::Response &response);
  void handleCorrections(const httplib::Request &request, httplib::Response &response);
  void handleHealth(const httplib::Request &request, httplib::Response &response);

  const Options m_options;
  Store &m_store;
  httplib::Server m_http;
  RateLimiter m_countLimit;
  RateLimiter m_uploadLimit;
  int m_port = 0;
  int m_socket = -1;
  std::atomic<bool> m_stopRequested{false};
};

}  // namespace vastelo::server
