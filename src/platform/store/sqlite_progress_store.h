// The SQLite progress store behind ProgressStore. Tests, benchmarks and tools may reach
// its options and counters here; the game sees only ProgressStore.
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
#include "platform/store/store_files.h"
#include "platform/store/store_writer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ame {

struct ProgressStoreOptions {
  // The worker checkpoints once the write-ahead log holds this many pages.
  // 0: never (the log then only shrinks when the store closes).
  int checkpoint_pages = 256;
  // Commit on the thread that calls Save() instead of the store's own thread (always so
  // where there are no threads).
  bool commit_inline = false;
  // How the writer learns of a save: 0, each save wakes it (a system call on the game
  // thread that costs tens of microseconds on a busy machine); otherwise, while saves keep
  // coming, it looks this often by itself and the hand-over is a few memory writes.
  std::chrono::milliseconds writer_poll{20};
  // A writer this far behind the saves handed over says so in the log.
  std::chrono::milliseconds behind_limit{3000};
  // Called on the writer's thread after every commit (benchmarks).
  std::function<void(const store::CommitTiming&)> on_commit;
};

struct ProgressStoreStats {
  uint64_t checkpoints = 0;        // passive checkpoints the worker has run
  uint64_t checkpoint_frames = 0;  // log frames in the database after the last of them
  int wal_frames = 0;              // frames in the log after the last commit
  bool checkpointing = false;      // the worker is copying pages right now
  uint64_t durable_saves = 0;      // saves up to this number (save_count()) are on disk
  uint64_t commits = 0;            // transactions the writer has committed
};

namespace store {

// Checkpoints the write-ahead log from a thread of its own with its own connection, so the
// game thread never copies pages into the database or waits for that sync.
class Checkpointer {
 public:
  // `log_to_sync`: a log file made at open whose zeros still have to reach the disk.
  Checkpointer(sqlite3* db, Log& log, std::string log_to_sync);
  ~Checkpointer();  // joins the thread, closes its connection
  void Signal();
  uint64_t checkpoints() const { return checkpoints_.load(); }
  uint64_t frames() const { return frames_.load(); }
  bool busy() const { return busy_.load(); }

 private:
  void Run();

  sqlite3* db_;
  Log& log_;
  std::string log_to_sync_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stop_ = false;
  bool error_logged_ = false;
  std::atomic<uint64_t> checkpoints_{0};
  std::atomic<uint64_t> frames_{0};
  std::atomic<bool> busy_{false};
  std::thread thread_;
};

}  // namespace store

class SqliteProgressStore final : public ProgressStore {
 public:
  ~SqliteProgressStore() override;

  int GetInt(std::string_view key, int fallback) const override;
  float GetFloat(std::string_view key, float fallback) const override;
  std::string GetText(std::string_view key, std::string fallback = {}) const override;
  bool Has(std::string_view key) const override;
  std::optional<Type> TypeOf(std::string_view key) const override;

  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetText(std::string_view key, std::string value) override;

  void Save() override;
  void DeleteAll() override;
  uint64_t save_count() const override { return save_count_; }
  bool save_failing() const override;
  bool Flush() override;

  ProgressStoreStats stats() const;
  const std::string& path() const { return path_; }

 private:
  friend std::unique_ptr<SqliteProgressStore> OpenSqliteProgressStore(const std::string&, Log&, std::string*,
                                                                      const ProgressStoreOptions&, bool*);
  struct Entry {
    Type type = Type::Int;
    uint32_t bits = 0;  // int as two's complement, float as its exact bit pattern
    std::string text;
    bool dirty = false;
  };
  using Map = std::map<std::string, Entry, std::less<>>;

  SqliteProgressStore(std::string path, sqlite3* db, Log& log, const ProgressStoreOptions& options);
  bool StartWriter(const store::Secret& secret, store::SaveManifest manifest, bool upgrade, std::string* error);
  void StartCheckpointer();
  void MarkDirty(Map::iterator it);
  static int OnWalCommit(void* self, sqlite3* db, const char* name, int frames);

  std::string path_;
  sqlite3* db_;  // the writer's once it runs
  Log& log_;
  ProgressStoreOptions options_;
  std::unique_ptr<store::FolderLock> lock_;  // released after the database is closed

  Map values_;
  std::vector<Map::iterator> dirty_;
  bool delete_all_ = false;
  uint64_t save_count_ = 0;
  std::atomic<int> wal_frames_{0};
  bool presized_log_ = false;

  std::unique_ptr<store::StoreWriter> writer_;
  std::unique_ptr<store::Checkpointer> checkpointer_;
};

// `folder_in_use` (optional): set when another process holds the save folder.
std::unique_ptr<SqliteProgressStore> OpenSqliteProgressStore(const std::string& dir, Log& log, std::string* error,
                                                             const ProgressStoreOptions& options = {},
                                                             bool* folder_in_use = nullptr);

}  // namespace ame
