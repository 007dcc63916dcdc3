// For the ranking tests: the real ranking server in this process on a free loopback port,
// on a SQLite file in a temporary folder or a fresh PostgreSQL schema, and a small blocking
// HTTP call over libcurl.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/http_server.h"
#include "server/ranking_service.h"
#include "server/test_storages.h"
#include "support/test_app.h"

namespace ame::testing {

// Gives the ranking tests a running server and a client to call it. LiveRankingServer stacks
// storage, service and HTTP server and starts on a port picked at run time; tests go in through
// Url and HttpCall, or look beneath HTTP through storage() and service(). KeyHeader and the server
// share this default key, so a call that names no key is accepted.
inline constexpr const char* kTestRankingKey = "test-ranking-key";

class LiveRankingServer {
 public:
  explicit LiveRankingServer(std::string key = kTestRankingKey, int threads = 16,
                             StorageKind kind = StorageKind::kSqlite, ranking::WallClock clock = ranking::SystemClock,
                             const std::string& operator_key = {})
      : LiveRankingServer([threads](ranking::ServerOptions& o) { o.threads = threads; }, std::move(key), kind,
                          std::move(clock), operator_key) {}
  // `configure` changes the options the test server starts with.
  explicit LiveRankingServer(const std::function<void(ranking::ServerOptions&)>& configure,
                             std::string key = kTestRankingKey, StorageKind kind = StorageKind::kSqlite,
                             ranking::WallClock clock = ranking::SystemClock, const std::string& operator_key = {}) {
    ranking::ServerOptions options;
    options.port = 0;
    options.threads = 16;
    options.keep_alive_seconds = 1;
    configure(options);
    db_ = FreshDb(kind, dir_);
    storage_ = OpenTestStorage(db_, options.threads, std::move(clock));
    service_ = std::make_unique<ranking::RankingService>(*storage_, key, operator_key);
    server_ = std::make_unique<ranking::HttpServer>(*service_, options);
    std::string error;
    started_ = server_->Start(&error);
    EXPECT_TRUE(started_) << error;
  }
  ~LiveRankingServer() { server_->Stop(); }

  bool started() const { return started_; }
  int port() const { return server_->port(); }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port()); }
  std::string Url(const std::string& path) const { return endpoint() + path; }
  ranking::RankingStorage& storage() { return *storage_; }
  ranking::RankingService& service() { return *service_; }
  // The SQLite file or the PostgreSQL connection string.
  const std::string& db_path() const { return db_; }

 private:
  TempDir dir_;
  std::string db_;
  std::unique_ptr<ranking::RankingStorage> storage_;
  std::unique_ptr<ranking::RankingService> service_;
  std::unique_ptr<ranking::HttpServer> server_;
  bool started_ = false;
};

struct HttpReply {
  long status = 0;  // 0: no answer (see error)
  std::string body;
  std::string error;
};

// One request on its own handle. `headers` are whole lines ("Name: value").
inline HttpReply HttpCall(const std::string& method, const std::string& url, const std::string& body = {},
                          const std::vector<std::string>& headers = {}, CURL* reuse = nullptr) {
  HttpReply reply;
  CURL* easy = reuse ? reuse : curl_easy_init();
  // On a reused handle this drops the pointers the last call left to its header list and reply,
  // both gone by now, but keeps the open connection.
  curl_easy_reset(easy);
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  // A name with no value removes the header; otherwise libcurl may announce a large body with it
  // and wait for the server's go-ahead.
  list = curl_slist_append(list, "Expect:");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    // libcurl does not copy the body, so it must outlive the transfer. The explicit size lets zero
    // bytes through.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // POSTFIELDS has already selected POST; this replaces only the verb, so PUT and DELETE send
    // their body in the same way.
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
  });
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply.body);
  const CURLcode rc = curl_easy_perform(easy);
  // A 4xx answer also counts as CURLE_OK; only a failed transfer, such as one that hits the
  // ten-second limit, leaves status at 0.
  if (rc == CURLE_OK) {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
  } else {
    reply.error = curl_easy_strerror(rc);
  }
  curl_slist_free_all(list);
  if (!reuse) curl_easy_cleanup(easy);
  return reply;
}

inline std::string KeyHeader(const std::string& key = kTestRankingKey) {
  return std::string(ranking::kAppKeyHeader) + ": " + key;
}

}  // namespace ame::testing
