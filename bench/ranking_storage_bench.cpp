// The ranking server's storage alone: updates of existing records straight into its
// SQLite file, in this process, with no HTTP. Beside bench/ranking_load.sh this gives the
// share of the server's cost that is storage.
// One thread commits every update on its own; with many threads the storage commits the
// updates that arrive together in one transaction, as under the server.
//
//   build/bench/ranking_storage_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "server/ranking_service.h"
#include "server/sqlite_storage.h"

namespace {

using namespace ame::ranking;

constexpr int kRecords = 1000;

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/ame-ranking-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    storage = OpenSqliteStorage(dir + "/ranking.db");
    for (int i = 0; i < kRecords; ++i) {
      ids.push_back(NewObjectId());
      storage->Create(ids.back(), 1);
    }
  }
  ~Fixture() {
    storage.reset();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<RankingStorage> storage;
  std::vector<std::string> ids;
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

// p50 and p99 of this thread's updates; with several threads, the mean over threads.
void Percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
  state.counters["p50_us"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}

// Each iteration updates one record with a new play time, as a PUT does.
void BM_StorageUpdate(benchmark::State& state) {
  Fixture& f = Shared();
  std::mt19937 random(static_cast<unsigned>(state.thread_index() + 1));
  std::vector<double> mine;
  mine.reserve(1 << 20);
  int32_t value = 0;
  for (auto _ : state) {
    const std::string& id = f.ids[random() % f.ids.size()];
    const auto start = std::chrono::steady_clock::now();
    const bool ok = f.storage->Update(id, ++value);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ok);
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
  int32_t value = 0;
  for (auto _ : state) {
    const std::string& id = f.ids[random() % f.ids.size()];
    const std::string body = "{\"SoZikan\":" + std::to_string(++value) + "}";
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
