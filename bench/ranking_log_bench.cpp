// The SQLite file and its -wal after many updates: 1,000,000 updates (AME_BENCH_UPDATES) of
// 10,000 records from 8 threads, each adding a minute to a record as the game's send does.
// Prints the largest -wal seen while it ran and both sizes at the end.
//
//   build/bench/ranking_log_bench
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/ranking_service.h"
#include "server/sqlite_storage.h"

namespace {

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

int main() {
  using namespace ame::ranking;
  const int64_t updates = std::getenv("AME_BENCH_UPDATES") ? std::atoll(std::getenv("AME_BENCH_UPDATES")) : 1000000;
  char tmpl[] = "/tmp/ame-ranking-log-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/ranking.db";
  std::atomic<int64_t> offset{0};
  auto storage = OpenSqliteStorage(path, [&] { return SystemClock() + offset.load(); });
  std::vector<std::string> ids;
  for (int i = 0; i < 10000; ++i) {
    ids.push_back(NewObjectId());
    storage->Create(ids.back(), 0);
  }
  offset = int64_t{100} * 365 * 24 * 3600;  // every rising time is allowed
  std::atomic<int64_t> left{updates};
  std::vector<int32_t> values(ids.size(), 0);  // record i belongs to thread i % 8
  std::atomic<bool> done{false};
  int64_t largest_wal = 0;
  std::thread watcher([&] {
    while (!done) {
      largest_wal = std::max(largest_wal, FileSize(path + "-wal"));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t + 1));
      while (left.fetch_sub(1) > 0) {
        const size_t index = static_cast<size_t>(t) + 8 * (random() % (ids.size() / 8));
        storage->Update(ids[index], ++values[index]);
      }
    });
  }
  for (auto& th : threads) th.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  watcher.join();
  std::printf("%lld updates of %zu records in %.1f s (%.0f/s)\n", static_cast<long long>(updates), ids.size(), seconds,
              static_cast<double>(updates) / seconds);
  std::printf("database %.2f MB, -wal %.2f MB at the end, largest -wal seen %.2f MB\n", FileSize(path) / 1048576.0,
              FileSize(path + "-wal") / 1048576.0, largest_wal / 1048576.0);
  storage.reset();
  std::printf("after closing: database %.2f MB, -wal %.2f MB\n", FileSize(path) / 1048576.0,
              FileSize(path + "-wal") / 1048576.0);
  std::filesystem::remove_all(dir);
  return 0;
}
