#include "server/http_server.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <unordered_set>

#include "server/create_rate_limiter.h"

namespace ame::ranking {

namespace {

using Clock = std::chrono::steady_clock;

// A body over the limit by no more than this is read and dropped before its 413; a longer
// one is answered (and cut) at once.
constexpr size_t kDropAtMostBytes = 64 * 1024;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Where a connection stands, as the deadline watch sees it.
enum class Phase : int { kWaiting, kReceiving, kAnswering };

using Headers = std::vector<std::pair<std::string, std::string>>;

// An answer made on a worker thread, sent by the connection's own thread.
struct Prepared {
  int status = 500;
  std::string body;
  std::string content_type = "application/json";
  Headers extra;
};

// What a request asks of the service, copied out of the library's buffers.
enum class Call { kPage, kCreate, kUpdate, kList };

// One request's state, from its request line to its answer.
struct Request {
  bool head_checked = false;
  bool too_large = false;
  size_t discarded = 0;
  std::string body;
  // Set once the request is handed to a worker; `ready` once its answer is made.
  bool queued = false;
  bool ready = false;
  Call call = Call::kPage;
  std::string class_name, object_id, client;
  std::optional<std::string> key, order, limit, me;
  Prepared answer;
};

std::optional<std::string> Owned(std::optional<std::string_view> text) {
  return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}
std::optional<std::string_view> Viewed(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// One connection, alive from its accept to its close.
struct Connection {
  int fd = -1;
  std::string client;  // the key its creates are counted under
  bool via_proxy = false;
  std::atomic<int64_t> ready_at_ms{0};
  std::atomic<Phase> phase{Phase::kWaiting};
  std::atomic<int> served{0};
  bool cut = false;  // under the watch's lock
  Request request;
};

// What the head of a request says about its body, and how big it is.
struct HeadSummary {
  int count = 0;
  size_t bytes = 0;
  int content_lengths = 0;
  int transfer_encodings = 0;
  std::string_view transfer_encoding;
  std::string_view content_length;
};

MHD_Result SummarizeHeader(void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value,
                           size_t value_size) {
  auto* s = static_cast<HeadSummary*>(cls);
  ++s->count;
  s->bytes += key_size + value_size + 4;  // "Key: value\r\n"
  const std::string_view name(key, key_size);
  const std::string_view text = value ? std::string_view(value, value_size) : std::string_view();
  if (EqualsIgnoringCase(name, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
    ++s->content_lengths;
    s->content_length = text;
  } else if (EqualsIgnoringCase(name, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
    ++s->transfer_encodings;
    s->transfer_encoding = text;
  }
  return MHD_YES;
}

std::optional<std::string_view> Lookup(MHD_Connection* c, MHD_ValueKind kind, const char* name) {
  const char* value = nullptr;
  size_t size = 0;
  if (MHD_lookup_connection_value_n(c, kind, name, std::strlen(name), &value, &size) != MHD_YES) return std::nullopt;
  return value ? std::string_view(value, size) : std::string_view();
}

// The routes: the one path of the page and the two of the API.
struct Route {
  enum Kind { kNone, kPage, kClass, kRecord } kind = kNone;
  std::string class_name;
  std::string object_id;
};

Route MatchRoute(std::string_view path) {
  Route r;
  if (path == "/") {
    r.kind = Route::kPage;
    return r;
  }
  constexpr std::string_view kPrefix = "/classes/";
  if (path.substr(0, kPrefix.size()) != kPrefix) return r;
  const std::string_view rest = path.substr(kPrefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) {
    if (rest.empty()) return r;
    r.kind = Route::kClass;
    r.class_name = rest;
    return r;
  }
  const std::string_view cls = rest.substr(0, slash);
  const std::string_view id = rest.substr(slash + 1);
  if (cls.empty() || id.empty() || id.find('/') != std::string_view::npos) return r;
  r.kind = Route::kRecord;
  r.class_name = cls;
  r.object_id = id;
  return r;
}

std::string ErrorBody(std::string_view message) { return nlohmann::json{{"error", std::string(message)}}.dump(); }

}  // namespace

bool IsOriginForm(std::string_view origin) {
  std::string_view rest;
  if (origin.substr(0, 7) == "http://") {
    rest = origin.substr(7);
  } else if (origin.substr(0, 8) == "https://") {
    rest = origin.substr(8);
  } else {
    return false;
  }
  if (rest.empty()) return false;
  size_t colon = rest.find(':');
  const std::string_view host = rest.substr(0, colon);
  if (host.empty()) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;  // browsers send hosts in lower case
  }
  if (colon == std::string_view::npos) return true;
  const std::string_view port = rest.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port[0] == '0') return false;
  int value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

struct HttpServer::Impl {
  RankingService& service;
  ServerOptions options;
  CreateRateLimiter create_limiter;
  std::set<std::string, std::less<>> origins;
  std::set<std::string, std::less<>> proxies;
  MHD_Daemon* daemon = nullptr;
  int listen_fd = -1;
  int port = -1;
  std::mutex stop_mutex;

  // The deadline watch: every open connection, and a thread that cuts those that are late.
  std::mutex watch_mutex;
  std::condition_variable watch_wake;
  std::unordered_set<Connection*> connections;
  bool watch_stop = false;
  std::thread watch_thread;

  Impl(RankingService& s, ServerOptions o)
      : service(s), options(std::move(o)), create_limiter(options.creates_per_minute),
        origins(options.allowed_origins.begin(), options.allowed_origins.end()) {
    for (const std::string& proxy : options.trusted_proxies) {
      if (auto canonical = CanonicalAddressText(proxy)) proxies.insert(*canonical);
    }
  }

  ~Impl() { Shutdown(); }

  std::atomic<bool> accepting{true};
  static MHD_Result OnAccept(void* cls, const sockaddr*, socklen_t) {
    return static_cast<Impl*>(cls)->accepting.load(std::memory_order_acquire) ? MHD_YES : MHD_NO;
  }

  void Shutdown() {
    if (daemon) {
      // No new connections (refused by OnAccept; the library's own quiesce races with its
      // worker threads over the listening socket and can abort); the requests the workers
      // hold are answered and their connections woken (the library may not stop while one
      // is suspended), later requests are answered at once; then every connection is
      // closed, also those in the middle of a request, and the library closes the
      // listening socket.
      accepting.store(false, std::memory_order_release);
      StopWorkers();
      MHD_stop_daemon(daemon);
      daemon = nullptr;
    }
    StopWorkers();
    if (listen_fd >= 0) {
      close(listen_fd);
      listen_fd = -1;
    }
    {
      std::lock_guard<std::mutex> lock(watch_mutex);
      watch_stop = true;
    }
    watch_wake.notify_all();
    if (watch_thread.joinable()) watch_thread.join();
  }

  void Watch() {
    const int64_t deadline_ms = int64_t{1000} * std::max(1, options.request_deadline_seconds);
    const int64_t idle_ms = int64_t{1000} * std::max(1, options.keep_alive_seconds);
    std::unique_lock<std::mutex> lock(watch_mutex);
    while (!watch_stop) {
      watch_wake.wait_for(lock, std::chrono::milliseconds(100));
      const int64_t now = NowMs();
      for (Connection* c : connections) {
        if (c->cut) continue;
        const Phase phase = c->phase.load(std::memory_order_acquire);
        if (phase == Phase::kAnswering) continue;
        const int64_t waited = now - c->ready_at_ms.load(std::memory_order_acquire);
        // A new connection has the whole deadline for its first request; a kept-alive
        // one is closed when idle, and either way a request must be whole in time.
        const bool idle_too_long = phase == Phase::kWaiting && c->served.load() > 0 && waited > idle_ms;
        if (idle_too_long || waited > deadline_ms) {
          // The library sees the end of the stream and closes the connection on its own
          // thread. The socket is still open here: it is closed only after the closed
          // notice, which waits for this lock.
          shutdown(c->fd, SHUT_RDWR);
          c->cut = true;
        }
      }
    }
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void** socket_context,
                           MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* c = new Connection;
      const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      const MHD_ConnectionInfo* addr = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
      c->fd = fd ? fd->connect_fd : -1;
      c->client = ClientKey(addr ? addr->client_addr : nullptr);
      c->via_proxy = self->proxies.count(AddressText(addr ? addr->client_addr : nullptr)) > 0;
      c->ready_at_ms = NowMs();
      // Without it a small answer may wait for the peer's delayed acknowledgement.
      int yes = 1;
      setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      *socket_context = c;
      std::lock_guard<std::mutex> lock(self->watch_mutex);
      self->connections.insert(c);
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      auto* c = static_cast<Connection*>(*socket_context);
      if (!c) return;
      {
        std::lock_guard<std::mutex> lock(self->watch_mutex);
        self->connections.erase(c);
      }
      delete c;
      *socket_context = nullptr;
    }
  }

  static Connection* ConnectionOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
  }

  // Called when a request line has arrived; what it returns is the request's state.
  static void* OnRequestLine(void*, const char*, MHD_Connection* connection) {
    Connection* c = ConnectionOf(connection);
    if (!c) return nullptr;
    c->request = Request{};
    c->phase.store(Phase::kReceiving, std::memory_order_release);
    return &c->request;
  }

  static void OnCompleted(void*, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
    Connection* c = ConnectionOf(connection);
    if (!c) return;
    c->request.body.clear();
    c->served.fetch_add(1);
    c->ready_at_ms.store(NowMs(), std::memory_order_release);
    c->phase.store(Phase::kWaiting, std::memory_order_release);
  }

  MHD_Result Reply(MHD_Connection* connection, Connection* c, int status, const std::string& body,
                   const std::string& content_type, const Headers& extra = {}) {
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, content_type.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    for (const auto& [name, value] : extra) MHD_add_response_header(response, name.c_str(), value.c_str());
    if (const auto origin = Lookup(connection, MHD_HEADER_KIND, "Origin"); origin && origins.count(*origin) > 0) {
      MHD_add_response_header(response, "Access-Control-Allow-Origin", std::string(*origin).c_str());
      MHD_add_response_header(response, MHD_HTTP_HEADER_VARY, "Origin");
    }
    if (c && c->served.load() + 1 >= std::max(1, options.keep_alive_requests)) {
      MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    if (c) c->phase.store(Phase::kAnswering, std::memory_order_release);
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    return queued;
  }

  MHD_Result Fail(MHD_Connection* connection, Connection* c, int status, std::string_view message,
                  const Headers& extra = {}) {
    return Reply(connection, c, status, ErrorBody(message), "application/json", extra);
  }

  // What the head alone decides, before any body is read; `answered` is false when the
  // request may go on, and `too_large` then says its body is to be read and dropped before
  // the 413 (answered at once, with a body still coming, the closing connection would be
  // reset and the client could lose the answer).
  MHD_Result CheckHead(MHD_Connection* connection, Connection* c, bool* answered, bool* too_large) {
    *answered = true;
    HeadSummary head;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &SummarizeHeader, &head);
    if (head.count > options.max_header_count || head.bytes > static_cast<size_t>(options.max_header_bytes)) {
      return Fail(connection, c, 431, "request head too large");
    }
    // One length only: a proxy that read another one would see a different request.
    if (head.content_lengths > 1) return Fail(connection, c, 400, "more than one Content-Length");
    if (head.transfer_encodings > 0 && head.content_lengths > 0) {
      return Fail(connection, c, 400, "Content-Length and Transfer-Encoding together");
    }
    if (head.transfer_encodings > 1 || (head.transfer_encodings == 1 && !EqualsIgnoringCase(head.transfer_encoding, "chunked"))) {
      return Fail(connection, c, 400, "unsupported Transfer-Encoding");
    }
    if (head.content_lengths == 1) {
      uint64_t length = 0;
      for (char ch : head.content_length) length = std::min<uint64_t>(length * 10 + (ch - '0'), UINT32_MAX);
      if (length > kMaxBodyBytes + kDropAtMostBytes) return Fail(connection, c, 413, "body too large");
      *too_large = length > kMaxBodyBytes;
    }
    *answered = false;
    return MHD_YES;
  }

  // A browser asks whether a page of another origin may call the API.
  MHD_Result Preflight(MHD_Connection* connection, Connection* c, const Route& route) {
    const auto origin = Lookup(connection, MHD_HEADER_KIND, "Origin");
    const auto asked = Lookup(connection, MHD_HEADER_KIND, "Access-Control-Request-Method");
    if (route.kind == Route::kNone) return Fail(connection, c, 404, "not found");
    if (!origin || !asked || origins.count(*origin) == 0) return Fail(connection, c, 404, "not found");
    return Reply(connection, c, 204, "", "text/plain",
                 {{"Access-Control-Allow-Methods", "GET, POST, PUT"},
                  {"Access-Control-Allow-Headers", std::string("Content-Type, ") + kAppKeyHeader},
                  {"Access-Control-Max-Age", "600"}});
  }

  // Who sent the request: the peer, or behind a trusted proxy the address it forwards for
  // (the last in the list, the one the proxy itself added).
  static std::string ClientOf(MHD_Connection* connection, const Connection* c) {
    if (!c) return "unknown";
    if (c->via_proxy) {
      if (const auto forwarded = Lookup(connection, MHD_HEADER_KIND, "X-Forwarded-For")) {
        std::string_view last = *forwarded;
        if (const size_t comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
        while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
        while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
        if (auto key = ClientKeyOfText(last)) return *key;
      }
    }
    return c->client;
  }

  // Runs on a worker: what the service answers. Storage calls may wait, so they never
  // run on the threads that serve the connections.
  Prepared Compute(Request& r) {
    Prepared out;
    try {
      Answer answer;
      switch (r.call) {
        case Call::kPage:
          answer = service.Page(r.me);
          out.extra.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
          break;
        case Call::kCreate: {
          int retry_after = 0;
          if (!create_limiter.Allow(r.client, Clock::now(), &retry_after)) {
            out.status = 429;
            out.body = ErrorBody("too many new records from this address");
            out.extra.emplace_back("Retry-After", std::to_string(retry_after));
            return out;
          }
          answer = service.Create(r.class_name, Viewed(r.key), r.body);
          if (answer.status != 201) create_limiter.Refund(r.client);
          break;
        }
        case Call::kUpdate:
          answer = service.Update(r.class_name, r.object_id, Viewed(r.key), r.body);
          break;
        case Call::kList:
          answer = service.List(r.class_name, Viewed(r.key), Viewed(r.order), Viewed(r.limit));
          break;
      }
      out.status = answer.status;
      out.body = std::move(answer.body);
      out.content_type = std::move(answer.content_type);
    } catch (const std::exception&) {
      out = Prepared{500, ErrorBody("internal error"), "application/json", {}};
    }
    return out;
  }

  // Worker threads: they take requests whose connections wait suspended, answer them
  // and wake the connections.
  struct Job {
    MHD_Connection* connection;
    Request* request;
  };
  std::mutex jobs_mutex;
  std::condition_variable jobs_wake;
  std::vector<Job> jobs;
  size_t jobs_head = 0;
  bool jobs_stop = false;
  std::vector<std::thread> workers;

  void Work() {
    std::unique_lock<std::mutex> lock(jobs_mutex);
    for (;;) {
      jobs_wake.wait(lock, [this] { return jobs_stop || jobs_head < jobs.size(); });
      if (jobs_head == jobs.size()) return;  // stopping, and nothing left
      const Job job = jobs[jobs_head++];
      if (jobs_head == jobs.size()) {
        jobs.clear();
        jobs_head = 0;
      }
      lock.unlock();
      job.request->answer = Compute(*job.request);
      job.request->ready = true;
      MHD_resume_connection(job.connection);
      lock.lock();
    }
  }

  // Hands the request to a worker with its connection suspended; false once the server
  // stops, when the caller answers it itself.
  bool Enqueue(MHD_Connection* connection, Request* request) {
    std::lock_guard<std::mutex> lock(jobs_mutex);
    if (jobs_stop) return false;
    request->queued = true;
    MHD_suspend_connection(connection);
    jobs.push_back({connection, request});
    jobs_wake.notify_one();
    return true;
  }

  void StopWorkers() {
    {
      std::lock_guard<std::mutex> lock(jobs_mutex);
      jobs_stop = true;
    }
    jobs_wake.notify_all();
    for (std::thread& w : workers) w.join();
    workers.clear();
  }

  MHD_Result Dispatch(MHD_Connection* connection, Connection* c, std::string_view method, const Route& route,
                      Request& r) {
    if (r.ready) return Reply(connection, c, r.answer.status, r.answer.body, r.answer.content_type, r.answer.extra);
    if (method == MHD_HTTP_METHOD_OPTIONS) return Preflight(connection, c, route);
    const bool get = method == MHD_HTTP_METHOD_GET || method == MHD_HTTP_METHOD_HEAD;
    if (route.kind == Route::kPage && get) {
      r.call = Call::kPage;
      r.me = Owned(Lookup(connection, MHD_GET_ARGUMENT_KIND, "me"));
    } else if (route.kind == Route::kClass && method == MHD_HTTP_METHOD_POST) {
      r.call = Call::kCreate;
      r.client = ClientOf(connection, c);
    } else if (route.kind == Route::kRecord && method == MHD_HTTP_METHOD_PUT) {
      r.call = Call::kUpdate;
    } else if (route.kind == Route::kClass && get) {
      r.call = Call::kList;
      r.order = Owned(Lookup(connection, MHD_GET_ARGUMENT_KIND, "order"));
      r.limit = Owned(Lookup(connection, MHD_GET_ARGUMENT_KIND, "limit"));
    } else {
      return Fail(connection, c, 404, "not found");
    }
    r.class_name = route.class_name;
    r.object_id = route.object_id;
    r.key = Owned(Lookup(connection, MHD_HEADER_KIND, kAppKeyHeader));
    if (c) c->phase.store(Phase::kAnswering, std::memory_order_release);
    if (Enqueue(connection, &r)) return MHD_YES;
    r.answer = Compute(r);
    return Reply(connection, c, r.answer.status, r.answer.body, r.answer.content_type, r.answer.extra);
  }

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char*, const char* upload_data, size_t* upload_data_size, void** request_state) {
    auto* self = static_cast<Impl*>(cls);
    try {
      return self->Handle(connection, url, method, upload_data, upload_data_size, request_state);
    } catch (const std::exception&) {
      return self->Fail(connection, ConnectionOf(connection), 500, "internal error");
    }
  }

  MHD_Result Handle(MHD_Connection* connection, const char* url, const char* method_text, const char* upload_data,
                    size_t* upload_data_size, void** request_state) {
    Connection* c = ConnectionOf(connection);
    auto* request = static_cast<Request*>(*request_state);
    if (!request) return MHD_NO;  // every request has its state from its request line
    const std::string_view method(method_text);
    const Route route = MatchRoute(url);
    if (!request->head_checked) {
      request->head_checked = true;
      bool answered = false;
      const MHD_Result r = CheckHead(connection, c, &answered, &request->too_large);
      if (answered) return r;
      return MHD_YES;  // the body follows, if any
    }
    if (*upload_data_size > 0) {
      if (!request->too_large) {
        request->body.append(upload_data, *upload_data_size);
        if (request->body.size() > kMaxBodyBytes) {
          request->too_large = true;
          request->body.clear();
        }
      } else {
        // What is over the limit is read and dropped up to a point, so that the client
        // still gets its 413, and then cut (a chunked body has no length up front).
        request->discarded += *upload_data_size;
        if (request->discarded > kDropAtMostBytes + kMaxBodyBytes) return MHD_NO;
      }
      *upload_data_size = 0;
      return MHD_YES;
    }
    if (request->too_large) return Fail(connection, c, 413, "body too large");
    if (request->queued && !request->ready) return MHD_YES;  // a worker still has it
    return Dispatch(connection, c, method, route, *request);
  }

  bool Listen(std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service_text = std::to_string(options.port);
    if (getaddrinfo(options.listen.c_str(), service_text.c_str(), &hints, &found) != 0 || !found) {
      *error = "cannot resolve " + options.listen;
      return false;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
      const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) continue;
      // SO_REUSEADDR only: SO_REUSEPORT would let a second server start on a port already
      // in use and silently take half of its connections.
      int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      // A burst of clients connecting at once must not have its handshakes dropped.
      if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
        sockaddr_storage bound{};
        socklen_t size = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
        port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        listen_fd = fd;
        break;
      }
      close(fd);
    }
    freeaddrinfo(found);
    if (listen_fd < 0) {
      *error = "cannot listen on " + options.listen + ":" + service_text;
      return false;
    }
    return true;
  }

  bool Start(std::string* error) {
    if (!Listen(error)) return false;
    const unsigned threads = static_cast<unsigned>(std::max(1, options.io_threads));
    const unsigned max_connections = static_cast<unsigned>(std::max(1, options.max_connections));
    daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_ALLOW_SUSPEND_RESUME, 0, &Impl::OnAccept, this, &Impl::OnRequest, this,
        MHD_OPTION_LISTEN_SOCKET, listen_fd, MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT,
        std::max(max_connections, threads), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned>(std::max(0, options.connections_per_address)), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(std::max(1, options.io_timeout_seconds)),
        // A request head larger than this is refused with 431 before it is all read, so
        // endless header lines hold no more memory than this per connection.
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(options.max_header_bytes) * 2 + 8192,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, static_cast<unsigned>(SOMAXCONN), MHD_OPTION_NOTIFY_CONNECTION,
        &Impl::OnConnection, this, MHD_OPTION_URI_LOG_CALLBACK, &Impl::OnRequestLine, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnCompleted, this, MHD_OPTION_END);
    if (!daemon) {
      listen_fd = -1;  // left open: whether the library closed it is not known
      *error = "cannot serve on " + options.listen + ":" + std::to_string(port);
      return false;
    }
    listen_fd = -1;  // the library closes it when it stops
    for (int i = 0; i < std::max(1, options.threads); ++i) workers.emplace_back([this] { Work(); });
    watch_thread = std::thread([this] { Watch(); });
    return true;
  }
};

HttpServer::HttpServer(RankingService& service, ServerOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(std::string* error) {
  std::string why;
  std::lock_guard<std::mutex> lock(impl_->stop_mutex);
  if (impl_->daemon) {
    why = "already serving";
  } else if (impl_->Start(&why)) {
    return true;
  }
  if (error) *error = std::move(why);
  return false;
}

int HttpServer::port() const { return impl_->port; }

void HttpServer::Stop() {
  std::lock_guard<std::mutex> lock(impl_->stop_mutex);
  impl_->Shutdown();
}

}  // namespace ame::ranking
