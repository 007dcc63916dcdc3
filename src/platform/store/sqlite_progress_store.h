// The SQLite progress store behind ProgressStore. Tests, benchmarks and tools may reach
// its options and counters here; the game sees only ProgressStore.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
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

struct ProgressStoreOptions {
  // The worker checkpoints once the write-ahead log holds this many pages.
  // 0: never (the log then only shrinks when the store closes).
  int checkpoint_pages = 256;
};

struct ProgressStoreStats {
  uint64_t checkpoints = 0;        // passive checkpoints the worker has run
  uint64_t checkpoint_frames = 0;  // log frames in the database after the last of them
  int wal_frames = 0;              // frames in the log after the last commit
  bool checkpointing = false;      // the worker is copying pages right now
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

  ProgressStoreStats stats() const;
  const std::string& path() const { return path_; }

 private:
  friend std::unique_ptr<SqliteProgressStore> OpenSqliteProgressStore(const std::string&, Log&, std::string*,
                                                                      const ProgressStoreOptions&);
  struct Entry {
    Type type = Type::Int;
    uint32_t bits = 0;  // int as two's complement, float as its exact bit pattern
    std::string text;
    bool dirty = false;
  };
  using Map = std::map<std::string, Entry, std::less<>>;

  SqliteProgressStore(std::string path, sqlite3* db, const store::Secret& secret, Log& log,
                      const ProgressStoreOptions& options);
  bool Prepare(std::string* error);
  void StartCheckpointer();
  Entry& Touch(std::string_view key, bool* created);
  void MarkDirty(Map::iterator it);
  static int OnWalCommit(void* self, sqlite3* db, const char* name, int frames);

  std::string path_;
  sqlite3* db_;
  store::Sealer sealer_;
  Log& log_;
  ProgressStoreOptions options_;

  Map values_;
  std::vector<Map::iterator> dirty_;
  std::vector<std::string> drop_;  // rows on disk that did not open: deleted at the next save
  bool delete_all_ = false;
  uint64_t save_count_ = 0;
  int wal_frames_ = 0;
  bool save_error_logged_ = false;
  bool presized_log_ = false;

  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_one_ = nullptr;
  sqlite3_stmt* delete_all_stmt_ = nullptr;
  std::vector<unsigned char> blob_;
  std::vector<unsigned char> nonces_;

  std::unique_ptr<store::Checkpointer> checkpointer_;
};

std::unique_ptr<SqliteProgressStore> OpenSqliteProgressStore(const std::string& dir, Log& log, std::string* error,
                                                             const ProgressStoreOptions& options = {});

}  // namespace ame
