// The ranking server's HTTP side on cpp-httplib: routes, size limits and time-outs.
//
//   POST /classes/{Class}              201 {"objectId": "..."}
//   PUT  /classes/{Class}/{objectId}   200, 404 for an unknown id
//   GET  /classes/Zikan?order=-SoZikan&limit=N   {"results": [...]}, N capped at 100
//   GET  /                             the leaderboard page
// A missing or wrong key is 401, a bad class, field or body 400, an oversized body 413.
#pragma once

#include <memory>
#include <string>

#include "server/ranking_service.h"

namespace ame::ranking {

struct ServerOptions {
  std::string listen = "127.0.0.1";
  int port = 8787;  // 0: any free port (see port())
  // cpp-httplib serves a connection on one pool thread for as long as it is kept alive,
  // so the pool bounds the connections served at once; idle ones are closed quickly.
  int threads = 256;
  int keep_alive_seconds = 2;
  int keep_alive_requests = 1000;
  int io_timeout_seconds = 5;
};

class HttpServer {
 public:
  HttpServer(RankingService& service, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket and serves on a thread of its own; returns once it
  // serves, or false with the reason.
  bool Start(std::string* error);
  int port() const;
  // Stops listening and waits for the connections under way to end. Thread-safe.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ame::ranking
