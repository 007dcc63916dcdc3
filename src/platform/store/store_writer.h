// The store's writer: commits the saves the game hands over, in order, each in one durable
// transaction (WAL, synchronous=FULL), on a thread of its own so that the game never waits
// for the disk. A save handed over while the previous one is still being written is merged
// into the next commit (the newest value of each key wins). A commit that fails keeps its
// changes for the next try. Where no threads exist (the browser build) the same class
// commits inline, on the calling thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/progress_store.h"
#include "platform/store/sealed_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ame {

class Log;

namespace store {

using Clock = std::chrono::steady_clock;

// Stored text is compared whole when the file is opened: any other table, index, trigger
// or collation means the file is not one we wrote. Version 1 files have only the values;
// version 2 adds one sealed manifest per secret (which save wrote each key's row).
inline constexpr const char* kValueSchema =
    "CREATE TABLE progress(key TEXT PRIMARY KEY COLLATE BINARY NOT NULL, type INTEGER NOT NULL, "
    "value BLOB NOT NULL) WITHOUT ROWID";
inline constexpr const char* kManifestSchema =
    "CREATE TABLE seal(key_id BLOB PRIMARY KEY NOT NULL, manifest BLOB NOT NULL) WITHOUT ROWID";
inline constexpr int kSchemaVersion = 2;
inline constexpr int kKeyOnlySchemaVersion = 1;

struct StoredValue {
  ProgressStore::Type type = ProgressStore::Type::Int;
  uint32_t bits = 0;  // int as two's complement, float as its exact bit pattern
  std::string text;
};

// What one or more saves handed over.
struct Batch {
  bool delete_all = false;
  std::map<std::string, StoredValue, std::less<>> changes;
  uint64_t last_save = 0;   // number of the newest save merged in
  Clock::time_point handed;  // when the oldest of them was handed over

  bool empty() const { return !delete_all && changes.empty(); }
  // Folds a later batch into this one.
  void MergeNewer(Batch&& newer);
};

// One commit as the writer saw it (for benchmarks).
struct CommitTiming {
  uint64_t last_save = 0;  // saves up to this number are durable when ok
  Clock::time_point handed, started, finished;
  bool ok = false;
};

class StoreWriter {
 public:
  struct Options {
    bool commit_inline = false;
    // A store this far behind the game's saves says so in the log.
    std::chrono::milliseconds behind_limit{3000};
    // Wait after a failed commit before the next try.
    std::chrono::milliseconds retry{1000};
    // 0: each save wakes the writer. Otherwise the writer looks for saves this often by
    // itself and the game thread never makes a system call to hand one over.
    std::chrono::milliseconds poll{0};
    std::function<void(const CommitTiming&)> on_commit;  // on the writer's thread
    std::function<void()> after_commit;                  // after every commit that succeeded
  };

  // `db` stays the caller's to close, after the writer is gone. `upgrade`: the file has
  // no manifest table yet; the first commit adds it.
  static std::unique_ptr<StoreWriter> Create(sqlite3* db, const Secret& secret, Log& log, SaveManifest manifest,
                                             bool upgrade, Options options, std::string* error);
  ~StoreWriter();  // one last try at what is pending, then the thread stops
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // Hands a save over and returns at once (inline: after its commit).
  void Submit(Batch&& batch);
  // Waits until every save handed over is durable, or until a try at it has failed.
  // True when everything is on disk.
  bool Flush();

  bool failing() const { return failing_.load(); }
  uint64_t durable() const { return durable_.load(); }
  uint64_t commits() const { return commits_.load(); }

 private:
  StoreWriter(sqlite3* db, const Secret& secret, Log& log, SaveManifest manifest, bool upgrade, Options options);
  bool Prepare(std::string* error);
  void Run();
  bool Commit(const Batch& batch);
  void Finished(const Batch& batch, bool ok, Clock::time_point started);
  void ReportBehind(Clock::time_point oldest);

  sqlite3* db_;
  Sealer sealer_;
  Log& log_;
  SaveManifest manifest_;
  bool upgrade_;
  Options options_;

  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* put_manifest_ = nullptr;
  sqlite3_stmt* delete_rows_ = nullptr;
  sqlite3_stmt* delete_manifests_ = nullptr;
  std::vector<unsigned char> blob_, nonces_;
  std::string failed_message_;

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  Batch pending_;
  bool has_pending_ = false;
  bool in_flight_ = false;
  bool idle_ = false;    // waiting for work (not resting after a failure)
  bool asleep_ = false;  // idle for a while: only a wake-up gets it going
  Clock::time_point in_flight_handed_;
  bool stop_ = false;
  bool kick_ = false;
  bool behind_logged_ = false;
  bool failure_logged_ = false;
  uint64_t submitted_ = 0;
  uint64_t attempts_ = 0;
  std::atomic<bool> failing_{false};
  std::atomic<uint64_t> durable_{0};
  std::atomic<uint64_t> commits_{0};
  std::thread thread_;
};

}  // namespace store
}  // namespace ame
