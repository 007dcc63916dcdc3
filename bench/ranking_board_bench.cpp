// The leaderboard at 1,000, 100,000 and 1,000,000 records: how long the top-100 listing
// and the page take (the service's whole step without sockets: storage, JSON or HTML), and
// the page with a player's own rank. Records are added between the sizes, with play times
// spread as players' are (many low, few high, many ties). At the largest size the same
// requests then go over HTTP on loopback: wrk, 4 connections for 10 s each (when wrk is
// installed).
//
//   build/bench/ranking_board_bench                        (a SQLite file in /tmp)
//   AME_BENCH_DB=postgresql://USER@HOST:PORT/DB build/bench/ranking_board_bench
//   AME_BENCH_SIZES="1000 100000" ...                      (other sizes)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/ranking_service.h"
#include "server/storage.h"

namespace {

using namespace ame::ranking;

constexpr int kSamples = 2000;
constexpr const char* kKey = "bench-key";

struct Figures {
  double p50_ms, p99_ms;
};

Figures Time(const std::function<void(int)>& call) {
  std::vector<double> ms;
  ms.reserve(kSamples);
  for (int i = 0; i < 50; ++i) call(i);  // warm the caches and the pool
  for (int i = 0; i < kSamples; ++i) {
    const auto start = std::chrono::steady_clock::now();
    call(i);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[static_cast<size_t>(0.99 * static_cast<double>(ms.size() - 1))]};
}

// Adds records until there are `target`, from several threads as requests would.
void FillTo(RankingStorage& storage, int64_t target, std::vector<std::string>& some_ids) {
  const int64_t have = storage.Count();
  if (have >= target) return;
  constexpr int kThreads = 16;
  std::atomic<int64_t> left{target - have};
  std::vector<std::vector<std::string>> picked(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t * 7919 + have));
      std::exponential_distribution<double> minutes(1.0 / 3000.0);  // mean 50 hours
      while (left.fetch_sub(1) > 0) {
        std::string id = NewObjectId();
        if (!storage.Create(id, static_cast<int32_t>(std::min(minutes(random), 2.0e9)))) continue;
        if (random() % 1000 == 0) picked[t].push_back(std::move(id));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (auto& list : picked) some_ids.insert(some_ids.end(), list.begin(), list.end());
}

}  // namespace

int main() {
  const char* db_env = std::getenv("AME_BENCH_DB");
  std::string dir;
  std::string db;
  if (db_env != nullptr && *db_env != '\0') {
    db = db_env;
  } else {
    char tmpl[] = "/tmp/ame-ranking-board-XXXXXX";
    dir = mkdtemp(tmpl);
    db = dir + "/ranking.db";
  }
  std::vector<int64_t> sizes = {1000, 100000, 1000000};
  if (const char* s = std::getenv("AME_BENCH_SIZES")) {
    sizes.clear();
    std::istringstream in(s);
    for (int64_t n; in >> n;) sizes.push_back(n);
  }
  auto storage = OpenStorage(db, 16);
  RankingService service(*storage, kKey);
  std::vector<std::string> ids;
  std::printf("storage: %s\n", IsPostgresConnectionString(db) ? "PostgreSQL" : "SQLite");
  std::printf("%10s  %-22s %9s %9s\n", "records", "request", "p50 ms", "p99 ms");
  for (int64_t n : sizes) {
    const auto fill_start = std::chrono::steady_clock::now();
    FillTo(*storage, n, ids);
    const double fill_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - fill_start).count();
    if (ids.empty()) ids.push_back(storage->Top(1).at(0).object_id);
    const Figures top = Time([&](int) { storage->Top(100); });
    const Figures list = Time([&](int) { service.List("Zikan", kKey, "-SoZikan", "100"); });
    const Figures page = Time([&](int) { service.Page(); });
    const Figures mine = Time([&](int i) { service.Page(ids[static_cast<size_t>(i) % ids.size()]); });
    std::printf("%10lld  %-22s %9.3f %9.3f\n", static_cast<long long>(n), "storage top 100", top.p50_ms, top.p99_ms);
    std::printf("%10lld  %-22s %9.3f %9.3f\n", static_cast<long long>(n), "JSON list, limit 100", list.p50_ms,
                list.p99_ms);
    std::printf("%10lld  %-22s %9.3f %9.3f\n", static_cast<long long>(n), "page", page.p50_ms, page.p99_ms);
    std::printf("%10lld  %-22s %9.3f %9.3f   (filled in %.1f s)\n", static_cast<long long>(n), "page ?me=ID",
                mine.p50_ms, mine.p99_ms, fill_s);
    std::fflush(stdout);
  }
  if (std::system("command -v wrk >/dev/null") == 0) {
    ServerOptions options;
    options.port = 0;
    options.threads = 32;
    HttpServer server(service, options);
    std::string error;
    if (!server.Start(&error)) {
      std::fprintf(stderr, "cannot serve: %s\n", error.c_str());
      return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string paths[] = {"/", "/classes/Zikan?order=-SoZikan&limit=100", "/?me=" + ids.front()};
    for (const std::string& path : paths) {
      std::printf("== over HTTP at %lld records: GET %s ==\n", static_cast<long long>(sizes.back()),
                  path.rfind("/?me=", 0) == 0 ? "/?me=ID" : path.c_str());
      std::fflush(stdout);
      const std::string command = "wrk -t2 -c4 -d10s --latency -H 'X-Ame-Application-Key: " + std::string(kKey) +
                                  "' '" + base + path + "' | grep -E 'Latency|50%|99%|Requests/sec|Non-2xx'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "wrk failed\n");
    }
    server.Stop();
  }
  storage.reset();
  if (!dir.empty()) std::filesystem::remove_all(dir);
  return 0;
}
