// The ranking server's HTTP side on GNU libmicrohttpd: routes, limits and time-outs.
//
//   POST /classes/{Class}              201 {"objectId": "..."}, 429 when one address creates too often
//   PUT  /classes/{Class}/{objectId}   200, 404 for an unknown id
//   GET  /classes/Zikan?order=-SoZikan&limit=N   {"results": [...]}, N capped at 100
//   GET  /                             the leaderboard page
// A missing or wrong key is 401, a bad class, field or body 400, an oversized body 413, a
// request head over the caps 431. The server faces the internet: a few event threads
// serve every connection, a request must arrive whole within a deadline, and each client
// address may hold only so many connections, so slow or endless clients cannot starve
// the others.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/ranking_service.h"

namespace ame::ranking {

struct ServerOptions {
  std::string listen = "127.0.0.1";
  int port = 8787;  // 0: any free port (see port())
  // Requests handled at once, each on a worker thread of its own while the storage works.
  int threads = 256;
  // Threads that serve the connections (reading requests, sending answers), each many.
  int io_threads = 4;
  int max_connections = 4096;
  // Connections one client address may hold at once; 0: no limit (behind a proxy, whose
  // own address every connection carries).
  int connections_per_address = 64;
  // A request (its head and its body) must arrive within this time of the connection
  // being ready for it; a kept-alive connection waits this long for the next one.
  int request_deadline_seconds = 5;
  int keep_alive_seconds = 2;
  int keep_alive_requests = 1000;
  // A connection that neither sends nor takes anything for this long is closed.
  int io_timeout_seconds = 5;
  int max_header_count = 64;
  int max_header_bytes = 8192;
  // Creates one client address may make a minute (a burst of as many at once); 0: no limit.
  int creates_per_minute = 30;
  // Browser origins ("https://game.example") whose pages may call the API.
  std::vector<std::string> allowed_origins;
  // Addresses of proxies in front of the server ("127.0.0.1"): for a request from one of
  // them, the client is the last address of its X-Forwarded-For header.
  std::vector<std::string> trusted_proxies;
};

// "scheme://host" or "scheme://host:port", scheme http or https, as a browser sends it in
// an Origin header.
bool IsOriginForm(std::string_view origin);

class HttpServer {
 public:
  HttpServer(RankingService& service, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket and serves on threads of its own; returns once it
  // serves, or false with the reason.
  bool Start(std::string* error);
  int port() const;
  // Stops listening and closes every connection, also the slow ones. Thread-safe.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ame::ranking
