#include "server/sqlite_storage.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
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

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

class SqliteStorage final : public RankingStorage {
 public:
  explicit SqliteStorage(const std::string& path) : path_(path) {
    try {
      writer_ = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      // WAL: readers never wait for the writer. NORMAL: a commit is safe from a crash of
      // the server; a power cut may lose the last moments of updates but never breaks the
      // file, and the game sends its play time again every minute anyway.
      Exec(writer_, "PRAGMA journal_mode=WAL");
      Exec(writer_, "PRAGMA synchronous=NORMAL");
      Exec(writer_, "PRAGMA wal_autocheckpoint=0");
      Exec(writer_,
           "CREATE TABLE IF NOT EXISTS zikan ("
           " object_id TEXT PRIMARY KEY NOT NULL,"
           " so_zikan INTEGER NOT NULL,"
           " created_at INTEGER NOT NULL,"
           " updated_at INTEGER NOT NULL) WITHOUT ROWID");
      Exec(writer_, "CREATE INDEX IF NOT EXISTS zikan_by_time ON zikan(so_zikan DESC, object_id)");
      insert_ = Statement(writer_, "INSERT INTO zikan(object_id, so_zikan, created_at, updated_at) VALUES(?1, ?2, ?3, ?3)");
      update_ = Statement(writer_, "UPDATE zikan SET so_zikan = ?2, updated_at = ?3 WHERE object_id = ?1");
      reader_ = OpenConnection(path, SQLITE_OPEN_READONLY);
      get_ = Statement(reader_, "SELECT so_zikan FROM zikan WHERE object_id = ?1");
      top_ = Statement(reader_, "SELECT object_id, so_zikan FROM zikan ORDER BY so_zikan DESC, object_id LIMIT ?1");
      count_ = Statement(reader_, "SELECT count(*) FROM zikan");
      checkpointer_db_ = OpenConnection(path, SQLITE_OPEN_READWRITE);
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
    return Write(WriteOp::Kind::Create, object_id, so_zikan);
  }

  bool Update(const std::string& object_id, int32_t so_zikan) override {
    return Write(WriteOp::Kind::Update, object_id, so_zikan);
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
    bool applied = false;  // the record was created / found and updated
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
  bool Write(WriteOp::Kind kind, const std::string& object_id, int32_t so_zikan) {
    WriteOp op{kind, object_id, so_zikan};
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

  static bool Result(const WriteOp& op) {
    if (!op.error.empty()) throw StorageError(op.error);
    return op.applied;
  }

  void RunBatch(const std::vector<WriteOp*>& batch) {
    std::string error;
    if (sqlite3_exec(writer_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = std::string("begin: ") + sqlite3_errmsg(writer_);
    }
    for (WriteOp* op : batch) {
      if (!error.empty()) break;
      Use use(op->kind == WriteOp::Kind::Create ? insert_.get() : update_.get());
      Bind(use.stmt, op->object_id, op->so_zikan);
      const int rc = sqlite3_step(use.stmt);
      if (rc == SQLITE_DONE) {
        op->applied = op->kind == WriteOp::Kind::Create || sqlite3_changes(writer_) == 1;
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

  static void Bind(sqlite3_stmt* stmt, const std::string& object_id, int32_t so_zikan) {
    sqlite3_bind_text(stmt, 1, object_id.data(), static_cast<int>(object_id.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, so_zikan);
    sqlite3_bind_int64(stmt, 3, Now());
  }

  // A passive checkpoint never blocks the writer; it runs a few times a second so the
  // WAL stays small without any request paying for it.
  void Checkpoints() {
    std::unique_lock<std::mutex> lock(stop_mutex_);
    while (!stopping_) {
      stop_cv_.wait_for(lock, std::chrono::milliseconds(250));
      if (stopping_) break;
      lock.unlock();
      sqlite3_wal_checkpoint_v2(checkpointer_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
  }

  void Close() {
    insert_ = Statement();
    update_ = Statement();
    get_ = Statement();
    top_ = Statement();
    count_ = Statement();
    if (checkpointer_db_) sqlite3_close(checkpointer_db_);
    if (reader_) sqlite3_close(reader_);
    if (writer_) sqlite3_close(writer_);
    checkpointer_db_ = reader_ = writer_ = nullptr;
  }

  std::string path_;
  sqlite3* writer_ = nullptr;
  sqlite3* reader_ = nullptr;
  sqlite3* checkpointer_db_ = nullptr;
  Statement insert_, update_, get_, top_, count_;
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

std::unique_ptr<RankingStorage> OpenSqliteStorage(const std::string& path) {
  return std::make_unique<SqliteStorage>(path);
}

}  // namespace ame::ranking
