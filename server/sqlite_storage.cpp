#include "server/sqlite_storage.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace ame::ranking {
namespace {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      throw StorageError(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets and clears a statement when a call is done with it, also on a throw.
struct Use {
  explicit Use(sqlite3_stmt* s) : stmt(s) {}
  ~Use() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
  sqlite3_stmt* stmt;
};

sqlite3* OpenConnection(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StorageError(path + ": " + why);
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_extended_result_codes(db, 1);
  return db;
}

void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string why = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw StorageError(why);
  }
}

bool HasColumn(sqlite3* db, const char* table, const char* column) {
  Statement info(db, (std::string("PRAGMA table_info(") + table + ")").c_str());
  int rc;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
    if (name && std::string(name) == column) return true;
  }
  if (rc != SQLITE_DONE) throw StorageError(std::string("table_info: ") + sqlite3_errmsg(db));
  return false;
}

// The WAL is checkpointed in the background from this many pages on, and by the writer
// itself from the hard limit on (a checkpointer that cannot keep up under a flood of
// writes); together they keep the -wal file to a few megabytes.
constexpr int kCheckpointPages = 256;
constexpr int kWriterCheckpointPages = 640;
constexpr int64_t kWalSizeLimitBytes = 2 * 1024 * 1024;

class SqliteStorage final : public RankingStorage {
 public:
  SqliteStorage(const std::string& path, WallClock clock) : path_(path), clock_(std::move(clock)) {
    try {
      writer_ = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      // WAL: readers never wait for the writer. NORMAL: a commit is safe from a crash of
      // the server; a power cut may lose the last moments of updates but never breaks the
      // file, and the game sends its play time again every minute anyway.
      Exec(writer_, "PRAGMA journal_mode=WAL");
      Exec(writer_, "PRAGMA synchronous=NORMAL");
      // Checkpoints are ours (below); a -wal that was reset is cut back to this size.
      Exec(writer_, "PRAGMA wal_autocheckpoint=0");
      Exec(writer_, ("PRAGMA journal_size_limit=" + std::to_string(kWalSizeLimitBytes)).c_str());
      Exec(writer_,
           "CREATE TABLE IF NOT EXISTS zikan ("
           " object_id TEXT PRIMARY KEY NOT NULL,"
           " so_zikan INTEGER NOT NULL,"
           " created_zikan INTEGER NOT NULL,"
           " created_at INTEGER NOT NULL,"
           " updated_at INTEGER NOT NULL) WITHOUT ROWID");
      Migrate();
      Exec(writer_, "CREATE INDEX IF NOT EXISTS zikan_by_time ON zikan(so_zikan DESC, object_id)");
      AddRankCounts();
      insert_ = Statement(writer_,
                          "INSERT INTO zikan(object_id, so_zikan, created_zikan, created_at, updated_at)"
                          " VALUES(?1, ?2, ?2, ?3, ?3)");
      // Integer division: whole minutes since creation.
      update_ = Statement(writer_,
                          "UPDATE zikan SET so_zikan = ?2, updated_at = ?3 WHERE object_id = ?1"
                          " AND so_zikan <= ?2 AND ?2 <= created_zikan + (?3 - created_at) / 60 + ?4");
      exists_ = Statement(writer_, "SELECT 1 FROM zikan WHERE object_id = ?1");
      reader_ = OpenConnection(path, SQLITE_OPEN_READONLY);
      get_ = Statement(reader_, "SELECT so_zikan FROM zikan WHERE object_id = ?1");
      top_ = Statement(reader_, "SELECT object_id, so_zikan FROM zikan ORDER BY so_zikan DESC, object_id LIMIT ?1");
      // Whole buckets above the time's own, then the times above it within its bucket.
      above_ = Statement(reader_,
                         "SELECT (SELECT coalesce(sum(n), 0) FROM zikan_bucket WHERE bucket > (?1 >> 10))"
                         " + (SELECT coalesce(sum(n), 0) FROM zikan_count"
                         "    WHERE so_zikan > ?1 AND so_zikan < (((?1 >> 10) + 1) << 10))");
      count_ = Statement(reader_, "SELECT count(*) FROM zikan");
      checkpointer_db_ = OpenConnection(path, SQLITE_OPEN_READWRITE);
      // A connection learns that the file is in WAL mode only when it first reads it; until
      // then its checkpoints find no log and copy nothing.
      Exec(checkpointer_db_, "PRAGMA journal_mode=WAL");
      sqlite3_wal_hook(writer_, &SqliteStorage::AfterCommit, this);
    } catch (...) {
      Close();
      throw;
    }
    checkpointer_ = std::thread([this] { Checkpoints(); });
  }

  ~SqliteStorage() override {
    {
      std::lock_guard<std::mutex> lock(stop_mutex_);
      stopping_ = true;
    }
    stop_cv_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    Close();
  }

  bool Create(const std::string& object_id, int32_t so_zikan) override {
    WriteOp op{WriteOp::Kind::Create, object_id, so_zikan};
    Write(op);
    return op.applied;
  }

  UpdateResult Update(const std::string& object_id, int32_t so_zikan) override {
    WriteOp op{WriteOp::Kind::Update, object_id, so_zikan};
    Write(op);
    return op.update_result;
  }

  std::optional<int32_t> Get(const std::string& object_id) override {
    std::lock_guard<std::mutex> lock(read_mutex_);
    Use use(get_.get());
    sqlite3_bind_text(use.stmt, 1, object_id.data(), static_cast<int>(object_id.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(use.stmt);
    if (rc == SQLITE_ROW) return static_cast<int32_t>(sqlite3_column_int64(use.stmt, 0));
    if (rc == SQLITE_DONE) return std::nullopt;
    throw StorageError(std::string("get: ") + sqlite3_errmsg(reader_));
  }

  std::vector<ZikanEntry> Top(int limit) override {
    std::lock_guard<std::mutex> lock(read_mutex_);
    Use use(top_.get());
    sqlite3_bind_int(use.stmt, 1, limit);
    std::vector<ZikanEntry> out;
    int rc;
    while ((rc = sqlite3_step(use.stmt)) == SQLITE_ROW) {
      const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(use.stmt, 0));
      out.push_back({id ? id : "", static_cast<int32_t>(sqlite3_column_int64(use.stmt, 1))});
    }
    if (rc != SQLITE_DONE) throw StorageError(std::string("top: ") + sqlite3_errmsg(reader_));
    return out;
  }

  int64_t CountAbove(int32_t so_zikan) override {
    std::lock_guard<std::mutex> lock(read_mutex_);
    Use use(above_.get());
    sqlite3_bind_int64(use.stmt, 1, so_zikan);
    if (sqlite3_step(use.stmt) != SQLITE_ROW) throw StorageError(std::string("rank: ") + sqlite3_errmsg(reader_));
    return sqlite3_column_int64(use.stmt, 0);
  }

  int64_t Count() override {
    std::lock_guard<std::mutex> lock(read_mutex_);
    Use use(count_.get());
    if (sqlite3_step(use.stmt) != SQLITE_ROW) throw StorageError(std::string("count: ") + sqlite3_errmsg(reader_));
    return sqlite3_column_int64(use.stmt, 0);
  }

 private:
  struct WriteOp {
    enum class Kind { Create, Update } kind;
    const std::string& object_id;
    int32_t so_zikan;
    bool applied = false;  // the record was created / updated
    UpdateResult update_result = UpdateResult::kNoSuchRecord;
    std::string error;     // set when the batch could not be committed
    bool done = false;
    std::binary_semaphore wake{0};
  };

  // Group commit: writes that arrive while a commit is under way wait and then go
  // together into the next transaction, run by the first of them for all. A lone write
  // pays no hand-over to another thread; under load one commit (the cost that dominates)
  // serves many requests. Each waiter sleeps on its own semaphore, so a finished batch
  // wakes only its own callers, and the next batch starts before they are woken.
  // A caller returns only once its write is committed.
  void Write(WriteOp& op) {
    std::unique_lock<std::mutex> lock(write_mutex_);
    queue_.push_back(&op);
    if (writing_) {
      lock.unlock();
      op.wake.acquire();  // either our write is done, or we run the next batch
      if (op.done) return Result(op);
      lock.lock();
    }
    writing_ = true;
    std::vector<WriteOp*> batch;
    batch.swap(queue_);
    lock.unlock();
    RunBatch(batch);
    lock.lock();
    if (queue_.empty()) {
      writing_ = false;
    } else {
      queue_.front()->wake.release();  // the lead passes on; writing_ stays set
    }
    lock.unlock();
    for (WriteOp* each : batch) {
      if (each == &op) continue;
      each->done = true;
      each->wake.release();  // `each` may be gone from here on
    }
    return Result(op);
  }

  static void Result(const WriteOp& op) {
    if (!op.error.empty()) throw StorageError(op.error);
  }

  void RunBatch(const std::vector<WriteOp*>& batch) {
    std::string error;
    if (sqlite3_exec(writer_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = std::string("begin: ") + sqlite3_errmsg(writer_);
    }
    for (WriteOp* op : batch) {
      if (!error.empty()) break;
      Use use(op->kind == WriteOp::Kind::Create ? insert_.get() : update_.get());
      Bind(use.stmt, op->object_id, op->so_zikan, clock_());
      const int rc = sqlite3_step(use.stmt);
      if (rc == SQLITE_DONE) {
        op->applied = op->kind == WriteOp::Kind::Create || sqlite3_changes(writer_) == 1;
        if (op->kind == WriteOp::Kind::Update) {
          if (op->applied) {
            op->update_result = UpdateResult::kUpdated;
          } else if (!Exists(op->object_id, &error)) {
            op->update_result = UpdateResult::kNoSuchRecord;
          } else {
            op->update_result = UpdateResult::kRefused;
          }
        }
      } else if (rc == SQLITE_CONSTRAINT_PRIMARYKEY && op->kind == WriteOp::Kind::Create) {
        op->applied = false;  // only this statement is undone; the id is taken
      } else {
        error = std::string("write: ") + sqlite3_errmsg(writer_);
      }
    }
    if (error.empty() && sqlite3_exec(writer_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = std::string("commit: ") + sqlite3_errmsg(writer_);
    }
    if (!error.empty()) {
      if (!sqlite3_get_autocommit(writer_)) sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
      for (WriteOp* op : batch) {
        op->applied = false;
        op->error = error;
      }
    }
  }

  static void Bind(sqlite3_stmt* stmt, const std::string& object_id, int32_t so_zikan, int64_t now) {
    sqlite3_bind_text(stmt, 1, object_id.data(), static_cast<int>(object_id.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, so_zikan);
    sqlite3_bind_int64(stmt, 3, now);
    if (sqlite3_bind_parameter_count(stmt) >= 4) sqlite3_bind_int64(stmt, 4, kUpdateSlackMinutes);
  }

  // Inside the batch's transaction; records are never deleted, so "there" stays true.
  bool Exists(const std::string& object_id, std::string* error) {
    Use use(exists_.get());
    sqlite3_bind_text(use.stmt, 1, object_id.data(), static_cast<int>(object_id.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(use.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) *error = std::string("write: ") + sqlite3_errmsg(writer_);
    return rc == SQLITE_ROW;
  }

  // Files from before the growth rule lack the value a record was created with. Their
  // records start the rule from their last update: that value and that time.
  void Migrate() {
    if (!HasColumn(writer_, "zikan", "created_zikan")) {
      Exec(writer_, "BEGIN IMMEDIATE");
      try {
        Exec(writer_, "ALTER TABLE zikan ADD COLUMN created_zikan INTEGER NOT NULL DEFAULT 0");
        Exec(writer_, "UPDATE zikan SET created_zikan = so_zikan, created_at = updated_at");
        Exec(writer_, "COMMIT");
      } catch (...) {
        sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  }

  // A player's rank is one plus the number of records above their time. Counting those
  // rows would take as long as there are players above; instead triggers keep the number
  // of records at each play time and in each 1,024-minute bucket, so a rank adds up at
  // most the buckets above plus 1,024 times. Made (and filled from the records) once.
  void AddRankCounts() {
    Exec(writer_, "BEGIN IMMEDIATE");
    try {
      const bool fresh = !HasColumn(writer_, "zikan_count", "n");
      Exec(writer_,
           "CREATE TABLE IF NOT EXISTS zikan_count (so_zikan INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
           "CREATE TABLE IF NOT EXISTS zikan_bucket (bucket INTEGER PRIMARY KEY, n INTEGER NOT NULL);");
      if (fresh) {
        Exec(writer_,
             "INSERT INTO zikan_count SELECT so_zikan, count(*) FROM zikan GROUP BY so_zikan;"
             "INSERT INTO zikan_bucket SELECT so_zikan >> 10, count(*) FROM zikan GROUP BY so_zikan >> 10;");
      }
      Exec(writer_,
           "CREATE TRIGGER IF NOT EXISTS zikan_counted_in AFTER INSERT ON zikan BEGIN"
           " INSERT INTO zikan_count VALUES(new.so_zikan, 1) ON CONFLICT(so_zikan) DO UPDATE SET n = n + 1;"
           " INSERT INTO zikan_bucket VALUES(new.so_zikan >> 10, 1) ON CONFLICT(bucket) DO UPDATE SET n = n + 1;"
           " END;"
           "CREATE TRIGGER IF NOT EXISTS zikan_counted_move AFTER UPDATE OF so_zikan ON zikan"
           " WHEN old.so_zikan <> new.so_zikan BEGIN"
           " UPDATE zikan_count SET n = n - 1 WHERE so_zikan = old.so_zikan;"
           " INSERT INTO zikan_count VALUES(new.so_zikan, 1) ON CONFLICT(so_zikan) DO UPDATE SET n = n + 1;"
           " UPDATE zikan_bucket SET n = n - 1"
           "  WHERE bucket = old.so_zikan >> 10 AND (old.so_zikan >> 10) <> (new.so_zikan >> 10);"
           " INSERT INTO zikan_bucket SELECT new.so_zikan >> 10, 1 WHERE (old.so_zikan >> 10) <> (new.so_zikan >> 10)"
           "  ON CONFLICT(bucket) DO UPDATE SET n = n + 1;"
           " END;");
      Exec(writer_, "COMMIT");
    } catch (...) {
      sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // Runs on the writer's thread after each commit, with the pages now in the log.
  static int AfterCommit(void* self, sqlite3* db, const char*, int pages) {
    auto* storage = static_cast<SqliteStorage*>(self);
    if (pages >= kWriterCheckpointPages) {
      // The background checkpoint cannot keep up. The writer waits for the one under way,
      // then checkpoints itself: no write can come in between, so it copies the whole log
      // and the next commit starts the log again from the top.
      std::lock_guard<std::mutex> one_at_a_time(storage->checkpoint_mutex_);
      int log = 0, copied = 0;
      const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
      storage->Report("writer checkpoint", rc, db);
    } else if (pages >= kCheckpointPages && !storage->checkpoint_wanted_.exchange(true)) {
      storage->stop_cv_.notify_all();
    }
    return SQLITE_OK;
  }

  // SQLITE_BUSY only means a reader or the other checkpoint was in the way: the next one
  // goes on from there. Anything else is logged, once until checkpoints work again.
  void Report(const char* what, int rc, sqlite3* db) {
    if (rc == SQLITE_OK || rc == SQLITE_BUSY) {
      if (rc == SQLITE_OK) checkpoint_failing_ = false;
      return;
    }
    if (!checkpoint_failing_.exchange(true)) {
      std::fprintf(stderr, "ame-ranking-server: %s of %s failed: %s\n", what, path_.c_str(), sqlite3_errmsg(db));
    }
  }

  // A passive checkpoint never blocks the writer; it runs a few times a second, and at
  // once when the writer finds the log growing, without any request paying for it.
  void Checkpoints() {
    std::unique_lock<std::mutex> lock(stop_mutex_);
    while (!stopping_) {
      stop_cv_.wait_for(lock, std::chrono::milliseconds(250),
                        [this] { return stopping_ || checkpoint_wanted_.load(); });
      if (stopping_) break;
      checkpoint_wanted_ = false;
      lock.unlock();
      {
        std::lock_guard<std::mutex> one_at_a_time(checkpoint_mutex_);
        int log = 0, copied = 0;
        const int rc =
            sqlite3_wal_checkpoint_v2(checkpointer_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
        Report("checkpoint", rc, checkpointer_db_);
      }
      lock.lock();
    }
  }

  void Close() {
    insert_ = Statement();
    update_ = Statement();
    exists_ = Statement();
    above_ = Statement();
    get_ = Statement();
    top_ = Statement();
    count_ = Statement();
    if (checkpointer_db_) sqlite3_close(checkpointer_db_);
    if (reader_) sqlite3_close(reader_);
    if (writer_) sqlite3_close(writer_);
    checkpointer_db_ = reader_ = writer_ = nullptr;
  }

  std::string path_;
  WallClock clock_;
  sqlite3* writer_ = nullptr;
  sqlite3* reader_ = nullptr;
  sqlite3* checkpointer_db_ = nullptr;
  Statement insert_, update_, exists_, get_, top_, above_, count_;
  std::atomic<bool> checkpoint_wanted_{false};
  std::mutex checkpoint_mutex_;
  std::atomic<bool> checkpoint_failing_{false};
  std::mutex write_mutex_;
  std::vector<WriteOp*> queue_;
  bool writing_ = false;
  std::mutex read_mutex_;
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<RankingStorage> OpenSqliteStorage(const std::string& path, WallClock clock) {
  return std::make_unique<SqliteStorage>(path, std::move(clock));
}

}  // namespace ame::ranking
