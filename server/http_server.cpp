#include "server/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace ame::ranking {

namespace {

// httplib listens with a backlog of 5: a burst of clients connecting at once would have
// their handshakes dropped and retried a second or more later. Listening again on the
// bound socket raises the backlog.
class BackloggedServer : public httplib::Server {
 public:
  bool RaiseBacklog(int backlog) {
    const socket_t fd = svr_sock_;
    return fd != INVALID_SOCKET && ::listen(fd, backlog) == 0;
  }
};

}  // namespace

struct HttpServer::Impl {
  RankingService& service;
  ServerOptions options;
  BackloggedServer server;
  int port = -1;
  std::thread thread;
  std::mutex stop_mutex;

  static std::optional<std::string_view> Header(const httplib::Request& req, const char* name) {
    auto it = req.headers.find(name);
    if (it == req.headers.end()) return std::nullopt;
    return std::string_view(it->second);
  }
  static std::optional<std::string_view> Param(const httplib::Request& req, const char* name) {
    auto it = req.params.find(name);
    if (it == req.params.end()) return std::nullopt;
    return std::string_view(it->second);
  }
  static void Send(httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    res.set_content(answer.body, answer.content_type.c_str());
  }
  static void Fail(httplib::Response& res, int status, const char* message) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
  }

  Impl(RankingService& s, ServerOptions o) : service(s), options(std::move(o)) {
    const size_t threads = static_cast<size_t>(std::max(1, options.threads));
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Without it every answer waits for the peer's delayed acknowledgement (about 40 ms).
    server.set_tcp_nodelay(true);
    // SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which would let a second
    // server start on a port already in use and silently take half of its connections.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_keep_alive_timeout(options.keep_alive_seconds);
    server.set_keep_alive_max_count(static_cast<size_t>(std::max(1, options.keep_alive_requests)));
    server.set_read_timeout(options.io_timeout_seconds, 0);
    server.set_write_timeout(options.io_timeout_seconds, 0);
    // A longer body is refused with 413 before it is read.
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});

    server.Post(R"(/classes/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      Send(res, service.Create(req.matches[1].str(), Header(req, kAppKeyHeader), req.body));
    });
    server.Put(R"(/classes/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      Send(res, service.Update(req.matches[1].str(), req.matches[2].str(), Header(req, kAppKeyHeader), req.body));
    });
    server.Get(R"(/classes/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      Send(res, service.List(req.matches[1].str(), Header(req, kAppKeyHeader), Param(req, "order"),
                             Param(req, "limit")));
    });
    server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      Send(res, service.Page());
      res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      Fail(res, 500, "internal error");
    });
    // Answers of httplib's own (404 for an unknown path, 413, 400 for a broken request)
    // get a JSON body like ours.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) {
        const char* message = res.status == 404   ? "not found"
                              : res.status == 413 ? "body too large"
                              : res.status == 405 ? "method not allowed"
                                                  : "bad request";
        Fail(res, res.status, message);
      }
    });
  }
};

HttpServer::HttpServer(RankingService& service, ServerOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (impl_->thread.joinable()) return fail("already serving");
  const std::string where = impl_->options.listen + ":" + std::to_string(impl_->options.port);
  if (impl_->options.port == 0) {
    impl_->port = impl_->server.bind_to_any_port(impl_->options.listen);
  } else if (impl_->server.bind_to_port(impl_->options.listen, impl_->options.port)) {
    impl_->port = impl_->options.port;
  }
  if (impl_->port <= 0) return fail("cannot listen on " + where);
  impl_->server.RaiseBacklog(SOMAXCONN);
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Stop() only reaches a server that runs, so do not hand it out before.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!impl_->server.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) return fail("server did not start on " + where);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int HttpServer::port() const { return impl_->port; }

void HttpServer::Stop() {
  std::lock_guard<std::mutex> lock(impl_->stop_mutex);
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace ame::ranking
