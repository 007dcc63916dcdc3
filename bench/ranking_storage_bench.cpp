// The ranking server's storage alone: updates of existing records straight into its
// SQLite file or its PostgreSQL database, in this process, with no HTTP. Beside
// bench/ranking_load.sh this gives the share of the server's cost that is storage.
// One thread commits every update on its own; with many threads SQLite commits the
// updates that arrive together in one transaction, and PostgreSQL runs them on as many
// pooled connections, as under the server.
//
//   build/bench/ranking_storage_bench                       (a SQLite file in /tmp)
//   AME_BENCH_DB=postgresql://USER@HOST:PORT/DB build/bench/ranking_storage_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "server/ranking_service.h"
#include "server/storage.h"

namespace {

using namespace ame::ranking;

constexpr int kRecords = 1000;

// Once the records exist the clock jumps a century on, so that every rising play time is
// one the storage accepts.
std::atomic<int64_t> clock_offset{0};

struct Fixture {
  Fixture() {
    const char* db = std::getenv("AME_BENCH_DB");
    if (db == nullptr || *db == '\0') {
      char tmpl[] = "/tmp/ame-ranking-bench-XXXXXX";
      dir = mkdtemp(tmpl);
    }
    storage = OpenStorage(dir.empty() ? db : dir + "/ranking.db", 256,
                          [] { return SystemClock() + clock_offset.load(); });
    for (int i = 0; i < kRecords; ++i) {
      ids.push_back(NewObjectId());
      storage->Create(ids.back(), 1);
    }
    values.assign(ids.size(), 1);
    clock_offset = int64_t{100} * 365 * 24 * 3600;
  }
  ~Fixture() {
    storage.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<RankingStorage> storage;
  std::vector<std::string> ids;
  std::vector<int32_t> values;  // each record's play time, written only by its thread
};

// Destroyed at exit, when every benchmark thread is done: its temporary folder goes too.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// p50 and p99 of this thread's updates; with several threads, the mean over threads.
void Percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
  state.counters["p50_us"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}

// Each iteration adds a minute to one record, as the game's send does. Thread t updates the
// records t, t + threads, ... only, so every update is one the storage accepts.
void BM_StorageUpdate(benchmark::State& state) {
  Fixture& f = Shared();
  const size_t threads = static_cast<size_t>(state.threads());
  const size_t mine_count = (f.ids.size() + threads - 1 - static_cast<size_t>(state.thread_index())) / threads;
  std::mt19937 random(static_cast<unsigned>(state.thread_index() + 1));
  std::vector<double> mine;
  mine.reserve(1 << 20);
  for (auto _ : state) {
    const size_t index = static_cast<size_t>(state.thread_index()) + threads * (random() % mine_count);
    const int32_t value = ++f.values[index];
    const auto start = std::chrono::steady_clock::now();
    const UpdateResult ok = f.storage->Update(f.ids[index], value);
    const auto end = std::chrono::steady_clock::now();
    if (ok != UpdateResult::kUpdated) state.SkipWithError("an update was refused");
    mine.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  state.SetItemsProcessed(state.iterations());
  Percentiles(state, mine);
}

// The whole service step of a PUT without sockets: key check, JSON, validation, update.
void BM_ServiceUpdate(benchmark::State& state) {
  Fixture& f = Shared();
  static RankingService service(*f.storage, "bench-key");
  std::mt19937 random(7);
  std::vector<double> mine;
  for (auto _ : state) {
    const size_t index = random() % f.ids.size();
    const std::string& id = f.ids[index];
    const std::string body = "{\"SoZikan\":" + std::to_string(++f.values[index]) + "}";
    const auto start = std::chrono::steady_clock::now();
    Answer a = service.Update("Zikan", id, "bench-key", body);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(a);
    mine.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  state.SetItemsProcessed(state.iterations());
  Percentiles(state, mine);
}

}  // namespace

BENCHMARK(BM_StorageUpdate)->Name("StorageUpdate")->UseRealTime();
BENCHMARK(BM_StorageUpdate)->Name("StorageUpdate")->Threads(8)->UseRealTime();
BENCHMARK(BM_StorageUpdate)->Name("StorageUpdate")->Threads(200)->UseRealTime();
BENCHMARK(BM_ServiceUpdate)->Name("ServiceUpdate")->UseRealTime();

BENCHMARK_MAIN();
