// Durable saves of 16 changed keys: through the progress store (sealed values and manifest,
// commits on the store's own thread, background checkpoint) and, in the same run, as a bare
// SQLite transaction with the same settings on the calling thread, so the cost of the store
// over SQLite itself is known. Each iteration is one save. For the store the counters give
// the save as the game thread sees it (p50/p99/p99.9/max, microseconds), the writer's
// commits with their sync (sync_p50_us, sync_p99.9_us), and how long each save waited from
// its hand-over until it was on disk: what a kill at that moment would lose
// (loss_p50_ms, loss_p99.9_ms, loss_max_ms).
//
// The second argument is a pause between saves in milliseconds, spent busy as a game
// thread drawing frames would be. Back to back (0) the worker's checkpoint can never catch
// up with the log, so the log keeps growing; with a pause, as in play, it starts over.
//
//   build/bench/store_bench --benchmark_counters_tabular=true
//
// AME_BENCH_DIR picks the folder the databases go in (default: the temp folder), so that
// the disk under test is the one the game saves to.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <mutex>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("AME_BENCH_DIR");
    std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "ame-store-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The 16 keys of one save: 6 ints, 5 floats, 5 short texts, all changed every round.
std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) names.push_back("Stage1.Count" + std::to_string(i));
  for (int i = 0; i < 5; ++i) names.push_back("Stage1.Rate" + std::to_string(i));
  for (int i = 0; i < 5; ++i) names.push_back("Story.Flag" + std::to_string(i));
  return names;
}

std::string TextFor(uint32_t round, int i) { return "雨粒" + std::to_string(round * 16 + i); }

// A few hundred other keys, as a save folder has after some play.
void AddBackground(ame::ProgressStore& store) {
  for (int i = 0; i < 300; ++i) store.SetInt("Other" + std::to_string(i), i);
}

double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

void Pause(std::chrono::milliseconds gap) {
  for (auto until = Clock::now() + gap; Clock::now() < until;) {
  }
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["p99.9_us"] = at(0.999);
  state.counters["max_us"] = us.back();
  state.counters["saves"] = static_cast<double>(us.size());
}

// Arg 0: the worker checkpoints past this many log pages (0: never). Arg 1: the pause.
// Arg 2: 0, each save wakes the writer; otherwise the writer looks for saves this often.
void BM_StoreSave16(benchmark::State& state) {
  ScratchDir dir;
  ame::Log log;
  log.set_echo(false);
  ame::ProgressStoreOptions options;
  options.checkpoint_pages = static_cast<int>(state.range(0));
  options.writer_poll = std::chrono::milliseconds(state.range(2));
  const auto gap = std::chrono::milliseconds(state.range(1));
  std::mutex commits_mutex;
  std::vector<ame::store::CommitTiming> commits;
  commits.reserve(static_cast<size_t>(state.max_iterations) + 2);
  options.on_commit = [&](const ame::store::CommitTiming& t) {
    std::lock_guard<std::mutex> lock(commits_mutex);
    commits.push_back(t);
  };
  std::string error;
  auto store = ame::OpenSqliteProgressStore(dir.path(), log, &error, options);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  AddBackground(*store);
  store->Save();
  store->Flush();
  const auto keys = KeyNames();
  std::vector<double> us, cpu_us, during_checkpoint;
  us.reserve(static_cast<size_t>(state.max_iterations));
  cpu_us.reserve(static_cast<size_t>(state.max_iterations));
  // When each save (by its number) was handed over.
  std::vector<Clock::time_point> handed(static_cast<size_t>(state.max_iterations) + 2);
  uint32_t round = 0;
  for (auto _ : state) {
    ++round;
    for (int i = 0; i < 6; ++i) store->SetInt(keys[i], static_cast<int>(round * 7 + i));
    for (int i = 6; i < 11; ++i) store->SetFloat(keys[i], static_cast<float>(round) * 0.25f + i);
    for (int i = 11; i < 16; ++i) store->SetText(keys[i], TextFor(round, i));
    const auto before = store->stats();
    const double cpu_start = ThreadCpuUs();
    auto start = Clock::now();
    store->Save();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    cpu_us.push_back(ThreadCpuUs() - cpu_start);
    handed[std::min(handed.size() - 1, static_cast<size_t>(store->save_count()))] = start;
    const auto after = store->stats();
    if (before.checkpointing || after.checkpointing || after.checkpoints != before.checkpoints)
      during_checkpoint.push_back(us.back());
    if (gap.count() > 0) {
      state.PauseTiming();
      Pause(gap);
      state.ResumeTiming();
    }
  }
  if (!store->Flush() || store->save_count() != static_cast<uint64_t>(round) + 1)
    state.SkipWithError("a save did not complete");
  ReportPercentiles(state, us);
  std::lock_guard<std::mutex> lock(commits_mutex);
  std::vector<double> sync_us, loss_ms;
  uint64_t covered = 1;  // the background save
  for (const auto& c : commits) {
    if (!c.ok) continue;
    if (c.last_save > 1) sync_us.push_back(std::chrono::duration<double, std::micro>(c.finished - c.started).count());
    for (; covered < c.last_save; ++covered)
      loss_ms.push_back(std::chrono::duration<double, std::milli>(c.finished - handed[covered + 1]).count());
  }
  std::sort(sync_us.begin(), sync_us.end());
  std::sort(loss_ms.begin(), loss_ms.end());
  auto at = [](const std::vector<double>& v, double q) {
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  };
  // The game thread's own CPU time in Save(): what remains when a loaded machine's
  // scheduler is taken out of the wall-clock figures.
  std::sort(cpu_us.begin(), cpu_us.end());
  state.counters["cpu_p99.9_us"] = at(cpu_us, 0.999);
  state.counters["commits"] = static_cast<double>(sync_us.size());
  state.counters["sync_p50_us"] = at(sync_us, 0.5);
  state.counters["sync_p99.9_us"] = at(sync_us, 0.999);
  state.counters["loss_p50_ms"] = at(loss_ms, 0.5);
  state.counters["loss_p99.9_ms"] = at(loss_ms, 0.999);
  state.counters["loss_max_ms"] = loss_ms.empty() ? 0.0 : loss_ms.back();
  // Saves that ran while the worker was checkpointing: what the checkpoint costs the game.
  std::sort(during_checkpoint.begin(), during_checkpoint.end());
  state.counters["ckpt_saves"] = static_cast<double>(during_checkpoint.size());
  if (!during_checkpoint.empty()) {
    state.counters["ckpt_p50_us"] = during_checkpoint[during_checkpoint.size() / 2];
    state.counters["ckpt_max_us"] = during_checkpoint.back();
  }
  const auto stats = store->stats();
  state.counters["checkpoints"] = static_cast<double>(stats.checkpoints);
  state.counters["wal_frames"] = stats.wal_frames;
}

struct Bare {
  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* upsert = nullptr;

  bool Step(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  }
  ~Bare() {
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(upsert);
    sqlite3_close_v2(db);
  }
};

// The same 16-key write as a bare transaction: same table, same pragmas, prepared upserts,
// plain values. Arg 0: SQLite's own automatic checkpoint, on this thread (pages; 0: none,
// the log only grows). Arg 1: the pause.
void BM_BareSqliteSave16(benchmark::State& state) {
  const auto gap = std::chrono::milliseconds(state.range(1));
  ScratchDir dir;
  Bare bare;
  const std::string path = dir.path() + "/bare.db";
  if (sqlite3_open_v2(path.c_str(), &bare.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open");
    return;
  }
  const std::string setup =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=" + std::to_string(state.range(0)) +
      "; CREATE TABLE progress(key TEXT PRIMARY KEY COLLATE BINARY NOT NULL, type INTEGER NOT NULL, "
      "value BLOB NOT NULL) WITHOUT ROWID";
  sqlite3_exec(bare.db, setup.c_str(), nullptr, nullptr, nullptr);
  sqlite3_prepare_v3(bare.db, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &bare.begin, nullptr);
  sqlite3_prepare_v3(bare.db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &bare.commit, nullptr);
  sqlite3_prepare_v3(bare.db,
                     "INSERT INTO progress(key, type, value) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                     -1, SQLITE_PREPARE_PERSISTENT, &bare.upsert, nullptr);
  auto put = [&](const std::string& key, int type, const void* data, int size) {
    sqlite3_bind_text(bare.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(bare.upsert, 2, type);
    sqlite3_bind_blob(bare.upsert, 3, data, size, SQLITE_TRANSIENT);
    return bare.Step(bare.upsert);
  };
  bare.Step(bare.begin);
  for (int i = 0; i < 300; ++i) put("Other" + std::to_string(i), 1, &i, 4);
  bare.Step(bare.commit);

  const auto keys = KeyNames();
  std::vector<double> us;
  us.reserve(static_cast<size_t>(state.max_iterations));
  uint32_t round = 0;
  bool ok = true;
  for (auto _ : state) {
    ++round;
    auto start = Clock::now();
    ok &= bare.Step(bare.begin);
    for (int i = 0; i < 6; ++i) {
      int32_t v = static_cast<int32_t>(round * 7 + i);
      ok &= put(keys[i], 1, &v, 4);
    }
    for (int i = 6; i < 11; ++i) {
      uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(round) * 0.25f + i);
      ok &= put(keys[i], 2, &bits, 4);
    }
    for (int i = 11; i < 16; ++i) {
      std::string text = TextFor(round, i);
      ok &= put(keys[i], 3, text.data(), static_cast<int>(text.size()));
    }
    ok &= bare.Step(bare.commit);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (gap.count() > 0) {
      state.PauseTiming();
      Pause(gap);
      state.ResumeTiming();
    }
  }
  if (!ok) state.SkipWithError(sqlite3_errmsg(bare.db));
  ReportPercentiles(state, us);
}

// Opening a save folder with a few hundred keys: the integrity check and the unsealing of
// every value, paid once at start-up.
void BM_StoreOpen(benchmark::State& state) {
  ScratchDir dir;
  ame::Log log;
  log.set_echo(false);
  std::string error;
  {
    auto store = ame::OpenSqliteProgressStore(dir.path(), log, &error);
    if (!store) {
      state.SkipWithError(error.c_str());
      return;
    }
    AddBackground(*store);
    for (int i = 0; i < 100; ++i) store->SetText("Text" + std::to_string(i), std::string(100, 'x'));
    store->Save();
  }
  for (auto _ : state) {
    auto store = ame::OpenSqliteProgressStore(dir.path(), log, &error);
    benchmark::DoNotOptimize(store->GetInt("Other1", 0));
  }
}

}  // namespace

BENCHMARK(BM_StoreSave16)
    ->ArgNames({"checkpoint_pages", "pause_ms", "poll_ms"})
    ->Args({256, 0, 0})
    ->Args({256, 2, 0})
    ->Args({256, 2, 20})
    ->Args({1000, 2, 0})
    ->Args({0, 2, 0})
    ->Iterations(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSqliteSave16)
    ->ArgNames({"autocheckpoint", "pause_ms"})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({1000, 2})
    ->Iterations(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreOpen)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
