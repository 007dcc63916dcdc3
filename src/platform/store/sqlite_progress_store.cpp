// The SQLite progress store. Sections, in order:
//   1. File helpers (unnamed namespace): stored type codes, checking SQLite's answers,
//      opening an existing file and reading its raw rows, creating a fresh one.
//   2. store::Checkpointer: the worker that copies the log into the database.
//   3. SqliteProgressStore: the values held in memory, typed reads and writes, and Save,
//      which hands the changed values to the store's writer thread.
//   4. OpenSqliteProgressStore / OpenProgressStore: the folder lock, the secret, a broken
//      file set aside, the first read of every row.
#include "platform/store/sqlite_progress_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/services/services.h"
#include "platform/store/store_files.h"

namespace ame {

namespace {

namespace fs = std::filesystem;
using store::StoredType;

using store::kManifestSchema;
using store::kSchemaVersion;
using store::kValueSchema;
constexpr int kApplicationId = 0x416d6531;  // "Ame1"
constexpr int kPageSize = 4096;
constexpr int kWalFrameHeader = 24, kWalHeader = 32;
// Another program holding the file (the sqlite3 shell) may keep us waiting this long when
// the store opens; a commit waits as long on the writer's thread, then keeps its changes.
constexpr int kBusyTimeoutMs = 2000;
// Rows that do not open each get a log line, up to this many an open.
constexpr size_t kLoggedRows = 20;
// While saves come faster than a checkpoint can finish, the log cannot start over anyway
// and each try only slows the saves it overlaps: give the disk to the saves, longer after
// every try that could not finish, until one finishes.
constexpr auto kCheckpointRest = std::chrono::milliseconds(20);
constexpr auto kCheckpointMaxRest = std::chrono::milliseconds(1280);

StoredType ToStored(ProgressStore::Type type) {
  switch (type) {
    case ProgressStore::Type::Int:
      return StoredType::Int;
    case ProgressStore::Type::Float:
      return StoredType::Float;
    case ProgressStore::Type::Text:
      return StoredType::Text;
  }
  return StoredType::Text;
}

std::optional<ProgressStore::Type> FromStored(sqlite3_int64 code) {
  switch (code) {
    case static_cast<int>(StoredType::Int):
      return ProgressStore::Type::Int;
    case static_cast<int>(StoredType::Float):
      return ProgressStore::Type::Float;
    case static_cast<int>(StoredType::Text):
      return ProgressStore::Type::Text;
    default:
      return std::nullopt;
  }
}

uint32_t GetBits(const unsigned char in[4]) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
  return bits;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// What opening an existing file found.
enum class Verdict { Ok, Broken, Failed };

struct Check {
  Verdict verdict = Verdict::Ok;
  std::string reason;
};

Check FromSqlite(sqlite3* db, int rc, const char* step) {
  Check check;
  check.reason = std::string(step) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  switch (rc & 0xff) {
    // What the file itself says about its contents.
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // unreadable schema, unsupported file format
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
      check.verdict = Verdict::Broken;
      break;
    case SQLITE_IOERR:
      check.verdict = rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ || rc == SQLITE_IOERR_CORRUPTFS
                          ? Verdict::Broken
                          : Verdict::Failed;
      break;
    // Someone else holds the file, or the machine refuses us (locks, permissions, no
    // memory, no descriptors, a full disk): the file may well be fine, so it stays put.
    default:
      check.verdict = Verdict::Failed;
      break;
  }
  return check;
}

Check Broken(std::string reason) { return {Verdict::Broken, std::move(reason)}; }

// Runs one statement and returns its first column of its first row (if any).
int QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    if (out) *out = text ? reinterpret_cast<const char*>(text) : "";
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
  }
  int final_rc = sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? final_rc : rc;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void Configure(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

struct RawRow {
  std::string key;
  bool key_is_text = false;
  sqlite3_int64 type = 0;
  bool value_is_blob = false;
  std::vector<unsigned char> value;
};

struct RawFile {
  int version = kSchemaVersion;
  std::vector<RawRow> rows;
  // The manifest sealed under each secret that has saved into this file, by key id.
  std::vector<std::pair<std::vector<unsigned char>, std::vector<unsigned char>>> manifests;
};

std::vector<unsigned char> BlobColumn(sqlite3_stmt* stmt, int i) {
  const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
  std::vector<unsigned char> bytes;
  if (blob) bytes.assign(blob, blob + sqlite3_column_bytes(stmt, i));
  return bytes;
}

// Opens an existing file and proves it is our database, whole, before anything is read.
Check OpenExisting(const std::string& path, sqlite3** out, RawFile* file) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Broken("cannot be examined");
  if (!S_ISREG(st.st_mode)) return Broken("is not a regular file");

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](Check check) {
    sqlite3_close_v2(db);
    return check;
  };
  if (rc != SQLITE_OK) return fail(FromSqlite(db, rc, "open"));
  Configure(db);
  // Closing would otherwise fold the log into the file, or delete it, even when the file
  // turns out to be broken.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Only reads until the file has proved to be ours: a broken file is kept as it was found.
  std::string text;
  if ((rc = QueryText(db, "PRAGMA application_id", &text)) != SQLITE_OK)
    return fail(FromSqlite(db, rc, "application id"));
  if (text != std::to_string(kApplicationId))
    return fail(Broken("is not a progress database (application id " + text + ")"));
  if ((rc = QueryText(db, "PRAGMA user_version", &text)) != SQLITE_OK) return fail(FromSqlite(db, rc, "version"));
  if (text == std::to_string(kSchemaVersion))
    file->version = kSchemaVersion;
  else if (text == std::to_string(store::kKeyOnlySchemaVersion))
    file->version = store::kKeyOnlySchemaVersion;
  else
    return fail(Broken("has schema version " + text));

  {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return fail(FromSqlite(db, rc, "schema"));
    int objects = 0, ours = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      ++objects;
      auto column = [&](int i) {
        const unsigned char* t = sqlite3_column_text(stmt, i);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
      };
      if (column(0) != "table") continue;
      if (column(1) == "progress" && column(2) == kValueSchema) ++ours;
      if (file->version == kSchemaVersion && column(1) == "seal" && column(2) == kManifestSchema) ++ours;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return fail(FromSqlite(db, rc, "schema"));
    const int expected = file->version == kSchemaVersion ? 2 : 1;
    if (objects != expected || ours != expected) return fail(Broken("has an unexpected schema"));
  }

  if ((rc = QueryText(db, "PRAGMA quick_check", &text)) != SQLITE_OK) return fail(FromSqlite(db, rc, "check"));
  if (text != "ok") return fail(Broken("fails its integrity check (" + text + ")"));

  if ((rc = QueryText(db, "PRAGMA journal_mode=WAL", &text)) != SQLITE_OK)
    return fail(FromSqlite(db, rc, "journal mode"));
  if (text != "wal") return fail(Broken("refuses the write-ahead log (journal mode " + text + ")"));
  if ((rc = Exec(db, "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0")) != SQLITE_OK)
    return fail(FromSqlite(db, rc, "settings"));

  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM progress", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return fail(FromSqlite(db, rc, "read"));
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    RawRow row;
    row.key_is_text = sqlite3_column_type(stmt, 0) == SQLITE_TEXT;
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    row.key.assign(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    row.type = sqlite3_column_int64(stmt, 1);
    row.value_is_blob = sqlite3_column_type(stmt, 2) == SQLITE_BLOB;
    row.value = BlobColumn(stmt, 2);
    file->rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    file->rows.clear();
    return fail(FromSqlite(db, rc, "read"));
  }
  if (file->version == kSchemaVersion) {
    rc = sqlite3_prepare_v2(db, "SELECT key_id, manifest FROM seal", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return fail(FromSqlite(db, rc, "read"));
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) file->manifests.emplace_back(BlobColumn(stmt, 0), BlobColumn(stmt, 1));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return fail(FromSqlite(db, rc, "read"));
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  *out = db;
  return {};
}

// A commit that writes over blocks the log already has costs one file-size update less
// than one that grows it (about a third of a save here). SQLite deletes the log when the
// last connection closes, so a session starts with one of the size the worker lets it
// reach, zero-filled: a log whose header is not valid reads as empty. The zeros reach the
// disk from the worker thread, not here. Returns whether it made one.
bool PresizeLog(const std::string& db_path, int pages) {
  struct stat st;
  if (pages <= 0 || stat(db_path.c_str(), &st) != 0) return false;
  const size_t bytes = static_cast<size_t>(pages + pages / 4 + 16) * (kPageSize + kWalFrameHeader) + kWalHeader;
  // O_EXCL: a log someone else already has is never touched. Always writable by us, even
  // beside a database made read-only for a while.
  int fd = open((db_path + "-wal").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (st.st_mode & 0666) | 0600);
  if (fd < 0) return false;
  static const std::vector<char> zeros(64 * 1024);
  for (size_t done = 0; done < bytes;) {
    ssize_t n = write(fd, zeros.data(), std::min(zeros.size(), bytes - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return true;
}

// Builds a new database under a temporary name and renames it into place, so that the
// file at `path` is always either absent or a whole, valid database.
bool CreateFresh(const std::string& path, std::string* error) {
  const std::string tmp = path + ".new";
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((tmp + suffix).c_str());

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    Configure(db);
    std::string mode;
    const std::string setup =
        "PRAGMA synchronous=FULL; BEGIN; PRAGMA application_id=" + std::to_string(kApplicationId) +
        "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; " + kValueSchema + "; " + kManifestSchema +
        "; COMMIT";
    rc = Exec(db, ("PRAGMA page_size=" + std::to_string(kPageSize)).c_str());
    if (rc == SQLITE_OK) rc = QueryText(db, "PRAGMA journal_mode=WAL", &mode);
    if (rc == SQLITE_OK && mode != "wal") rc = SQLITE_ERROR;
    if (rc == SQLITE_OK) rc = Exec(db, setup.c_str());
  }
  if (rc != SQLITE_OK) {
    *error = "cannot create " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((tmp + suffix).c_str());
    return false;
  }
  // Closing the only connection copies the log into the file and deletes it.
  rc = sqlite3_close(db);
  if (rc != SQLITE_OK || FileExists(tmp + "-wal")) {
    *error = "cannot finish " + tmp;
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((tmp + suffix).c_str());
    return false;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    *error = "cannot rename " + tmp + ": " + std::strerror(errno);
    unlink(tmp.c_str());
    return false;
  }
  store::SyncFolder(fs::path(path).parent_path().string());
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------

namespace store {

Checkpointer::Checkpointer(sqlite3* db, Log& log, std::string log_to_sync)
    : db_(db), log_(log), log_to_sync_(std::move(log_to_sync)) {
  thread_ = std::thread([this] { Run(); });
}

Checkpointer::~Checkpointer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_close_v2(db_);
}

void Checkpointer::Signal() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
  }
  wake_.notify_one();
}

void Checkpointer::Run() {
  if (!log_to_sync_.empty()) {
    // So that the first save does not flush the zeros of a log made at open.
    int fd = open(log_to_sync_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      fdatasync(fd);
      close(fd);
    }
  }
  auto rest = kCheckpointRest;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Asked again while resting: the saves kept the log long, the last try was in vain.
      rest = pending_ ? std::min(rest * 2, kCheckpointMaxRest) : kCheckpointRest;
      wake_.wait(lock, [this] { return pending_ || stop_; });
      if (stop_) return;
      pending_ = false;
    }
    // Passive: copies what it can without ever making the game's next save wait.
    int log_frames = 0, copied = 0;
    busy_.store(true);
    int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &log_frames, &copied);
    busy_.store(false);
    if (rc == SQLITE_OK) {
      checkpoints_.fetch_add(1);
      frames_.store(static_cast<uint64_t>(copied > 0 ? copied : 0));
    } else if ((rc & 0xff) != SQLITE_BUSY && !error_logged_) {
      error_logged_ = true;
      log_.Line(std::string("progress store: background checkpoint failed: ") + sqlite3_errmsg(db_));
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, rest, [this] { return stop_; })) return;
  }
}

}  // namespace store

// ---------------------------------------------------------------------------------------

SqliteProgressStore::SqliteProgressStore(std::string path, sqlite3* db, Log& log, const ProgressStoreOptions& options)
    : path_(std::move(path)), db_(db), log_(log), options_(options) {}

SqliteProgressStore::~SqliteProgressStore() {
  // The writer's last commit before the checkpoint and the close.
  writer_.reset();
  checkpointer_.reset();
  sqlite3_close_v2(db_);
}

bool SqliteProgressStore::StartWriter(const store::Secret& secret, store::SaveManifest manifest, bool upgrade,
                                      std::string* error) {
  store::StoreWriter::Options options;
  options.commit_inline = options_.commit_inline;
  options.behind_limit = options_.behind_limit;
  options.poll = options_.writer_poll;
  options.on_commit = options_.on_commit;
  options.after_commit = [this] {
    if (checkpointer_ && wal_frames_.load() >= options_.checkpoint_pages) checkpointer_->Signal();
  };
  writer_ = store::StoreWriter::Create(db_, secret, log_, std::move(manifest), upgrade, std::move(options), error);
  return writer_ != nullptr;
}

void SqliteProgressStore::StartCheckpointer() {
  // Our own hook replaces SQLite's automatic checkpoint on this connection.
  sqlite3_wal_hook(db_, &SqliteProgressStore::OnWalCommit, this);
  if (options_.checkpoint_pages <= 0) return;
  bool own_thread = !options_.commit_inline;
#ifdef __EMSCRIPTEN__
  own_thread = false;
#endif
  if (!own_thread) {
    sqlite3_wal_autocheckpoint(db_, options_.checkpoint_pages);
    return;
  }
  sqlite3* worker = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &worker, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(worker, 1);
    rc = Exec(worker, "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0");
  }
  if (rc != SQLITE_OK) {
    log_.Line(std::string("progress store: no background checkpoint (") +
              (worker ? sqlite3_errmsg(worker) : sqlite3_errstr(rc)) + "); checkpointing after commits");
    sqlite3_close_v2(worker);
    sqlite3_wal_autocheckpoint(db_, options_.checkpoint_pages);
    return;
  }
  checkpointer_ = std::make_unique<store::Checkpointer>(worker, log_, presized_log_ ? path_ + "-wal" : std::string());
}

int SqliteProgressStore::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
  static_cast<SqliteProgressStore*>(self)->wal_frames_.store(frames);
  return SQLITE_OK;
}

ProgressStoreStats SqliteProgressStore::stats() const {
  ProgressStoreStats s;
  if (checkpointer_) {
    s.checkpoints = checkpointer_->checkpoints();
    s.checkpoint_frames = checkpointer_->frames();
    s.checkpointing = checkpointer_->busy();
  }
  s.wal_frames = wal_frames_.load();
  if (writer_) {
    s.durable_saves = writer_->durable();
    s.commits = writer_->commits();
  }
  return s;
}

int SqliteProgressStore::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.type != Type::Int) return fallback;
  return static_cast<int32_t>(it->second.bits);
}

float SqliteProgressStore::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.type != Type::Float) return fallback;
  return std::bit_cast<float>(it->second.bits);
}

std::string SqliteProgressStore::GetText(std::string_view key, std::string fallback) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.type != Type::Text) return fallback;
  return it->second.text;
}

bool SqliteProgressStore::Has(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<ProgressStore::Type> SqliteProgressStore::TypeOf(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second.type;
}

void SqliteProgressStore::MarkDirty(Map::iterator it) {
  if (it->second.dirty) return;
  it->second.dirty = true;
  dirty_.push_back(it);
}

void SqliteProgressStore::SetInt(std::string_view key, int value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), Entry{}).first;
  } else if (it->second.type == Type::Int && it->second.bits == bits) {
    return;  // unchanged: nothing to write
  }
  it->second.type = Type::Int;
  it->second.bits = bits;
  it->second.text.clear();
  MarkDirty(it);
}

void SqliteProgressStore::SetFloat(std::string_view key, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), Entry{}).first;
  } else if (it->second.type == Type::Float && it->second.bits == bits) {
    return;
  }
  it->second.type = Type::Float;
  it->second.bits = bits;
  it->second.text.clear();
  MarkDirty(it);
}

void SqliteProgressStore::SetText(std::string_view key, std::string value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), Entry{}).first;
  } else if (it->second.type == Type::Text && it->second.text == value) {
    return;
  }
  it->second.type = Type::Text;
  it->second.bits = 0;
  it->second.text = std::move(value);
  MarkDirty(it);
}

void SqliteProgressStore::DeleteAll() {
  values_.clear();
  dirty_.clear();
  delete_all_ = true;
}

void SqliteProgressStore::Save() {
  if (!delete_all_ && dirty_.empty()) return;
  store::Batch batch;
  batch.delete_all = delete_all_;
  for (auto it : dirty_) {
    Entry& entry = it->second;
    entry.dirty = false;
    batch.changes.emplace_hint(batch.changes.end(), it->first, store::StoredValue{entry.type, entry.bits, entry.text});
  }
  dirty_.clear();
  delete_all_ = false;
  batch.last_save = ++save_count_;
  batch.handed = store::Clock::now();
  writer_->Submit(std::move(batch));
}

bool SqliteProgressStore::save_failing() const { return writer_->failing(); }

bool SqliteProgressStore::Flush() { return writer_->Flush(); }

// ---------------------------------------------------------------------------------------

std::unique_ptr<SqliteProgressStore> OpenSqliteProgressStore(const std::string& dir, Log& log, std::string* error,
                                                             const ProgressStoreOptions& options,
                                                             bool* folder_in_use) {
  std::string ignored;
  if (!error) error = &ignored;
  bool in_use = false;
  if (!folder_in_use) folder_in_use = &in_use;
  *folder_in_use = false;
  if (sodium_init() < 0) {
    *error = "libsodium cannot start";
    return nullptr;
  }
  if (!store::EnsureWritableFolder(dir, error)) return nullptr;
  // Before anything in the folder is read or made: a second copy stops here.
  auto lock = std::make_unique<store::FolderLock>();
  if (!lock->Acquire(dir, error, folder_in_use)) return nullptr;

  store::Secret secret;
  struct Wipe {
    store::Secret& secret;
    ~Wipe() { sodium_memzero(secret.data(), secret.size()); }
  } wipe{secret};
  store::SecretOrigin origin = store::SecretOrigin::Loaded;
  if (!store::LoadOrCreateSecret(dir, log, &secret, &origin, error)) return nullptr;

  const std::string path = (fs::path(dir) / "progress.db").string();
  store::RepairCompanions(path, log);
  sqlite3* db = nullptr;
  RawFile file;
  bool presized = false;
  for (int round = 0; db == nullptr; ++round) {
    if (round == 3) {
      *error = "cannot start a fresh progress store in " + dir;
      return nullptr;
    }
    if (!FileExists(path)) {
      // A log without its database would be replayed into the fresh one.
      if (FileExists(path + "-wal")) {
        std::string aside = store::MoveAside(path + "-wal", false, error);
        if (aside.empty()) return nullptr;
        log.Line("progress store: found a write-ahead log without its database; moved it aside to " + FileName(aside));
      }
      unlink((path + "-shm").c_str());
      if (!CreateFresh(path, error)) return nullptr;
    }
    const bool had_wal = FileExists(path + "-wal"), had_shm = FileExists(path + "-shm");
    // No log and no index: nobody else has the file open.
    presized = !had_wal && !had_shm && PresizeLog(path, options.checkpoint_pages);
    file = RawFile();
    Check check = OpenExisting(path, &db, &file);
    if (check.verdict == Verdict::Ok) break;
    db = nullptr;
    if (check.verdict == Verdict::Failed) {
      *error = "cannot open " + path + " (" + check.reason + ")";
      return nullptr;
    }
    // What our own look at it created is not worth keeping.
    if (!had_wal) unlink((path + "-wal").c_str());
    if (!had_shm) unlink((path + "-shm").c_str());
    std::string aside = store::MoveAside(path, true, error);
    if (aside.empty()) return nullptr;
    log.Line("progress store: " + FileName(path) + " is broken (" + check.reason + "); moved it aside to " +
             FileName(aside) + " and started a fresh store");
  }

  std::unique_ptr<SqliteProgressStore> store(new SqliteProgressStore(path, db, log, options));
  store->lock_ = std::move(lock);
  store->presized_log_ = presized;

  // The manifest of the last save made under this secret: which save wrote each row.
  store::Sealer sealer(secret);
  const bool new_secret = origin == store::SecretOrigin::Created;
  const bool whole_seal = file.version == kSchemaVersion;
  std::optional<store::SaveManifest> manifest;
  std::vector<unsigned char> plain;
  if (whole_seal) {
    const std::vector<unsigned char> id(sealer.key_id().begin(), sealer.key_id().end());
    for (const auto& [key_id, sealed] : file.manifests) {
      store::SaveManifest decoded;
      if (key_id == id && sealer.OpenManifest(sealed, plain) && store::SaveManifest::Decode(plain, &decoded))
        manifest = std::move(decoded);
    }
  }
  const bool manifest_missing = whole_seal && !manifest && !file.rows.empty() && !new_secret;
  if (manifest_missing)
    log.Line("progress store: the seal of the last save is missing or does not open (edited, or the save was "
             "made under another secret); its " + std::to_string(file.rows.size()) +
             " values read as absent and stay in the file");

  // Values that do not open under this secret, key, type and save read as absent. Their
  // rows stay: a new value for the same key replaces one, nothing else removes it.
  size_t unopened = 0, logged = 0, foreign = 0;
  // Rows that the last save under this secret does not list, in a file that other secrets
  // have saved into too (a key lost and replaced): most likely theirs.
  const bool others_saved = file.manifests.size() > (manifest ? 1u : 0u);
  for (RawRow& row : file.rows) {
    auto type = FromStored(row.type);
    const store::SaveId wrote = manifest ? manifest->Find(row.key) : 0;
    if (manifest && others_saved && wrote == 0 && row.key_is_text) {
      ++unopened;
      ++foreign;
      continue;
    }
    bool ok = row.key_is_text && row.value_is_blob && type;
    if (ok && whole_seal) ok = wrote != 0 && sealer.Open(row.key, ToStored(*type), wrote, row.value, plain);
    if (ok && !whole_seal) ok = sealer.OpenKeyOnly(row.key, ToStored(*type), row.value, plain);
    ok = ok && (*type == ProgressStore::Type::Text || plain.size() == 4);
    if (!ok) {
      ++unopened;
      if (!new_secret && !manifest_missing && logged++ < kLoggedRows) {
        const std::string shown = row.key.size() > 80 ? row.key.substr(0, 80) + "..." : row.key;
        log.Line("progress store: the saved value of key \"" + shown + "\"" + (row.key_is_text ? "" : " (not a text key)") +
                 (row.key_is_text && whole_seal && wrote == 0
                      ? " is not part of the last save (added by hand or copied from an older save)"
                      : " does not open (edited, copied from an older save or sealed under another secret)") +
                 "; it reads as absent");
      }
      continue;
    }
    SqliteProgressStore::Entry entry;
    entry.type = *type;
    if (*type == ProgressStore::Type::Text)
      entry.text.assign(reinterpret_cast<const char*>(plain.data()), plain.size());
    else
      entry.bits = GetBits(plain.data());
    store->values_.emplace(std::move(row.key), std::move(entry));
  }
  sodium_memzero(plain.data(), plain.size());
  if (foreign > 0)
    log.Line("progress store: " + std::to_string(foreign) +
             " saved values belong to another secret (a secret.key from before); they read as absent and stay in "
             "the file for it");
  if (!new_secret && !manifest_missing && logged > kLoggedRows)
    log.Line("progress store: " + std::to_string(logged - kLoggedRows) + " more saved values do not open either");
  if (new_secret && unopened > 0)
    log.Line("progress store: secret.key was missing or unusable, so a new one was made; the " +
             std::to_string(unopened) +
             " saved values sealed under the old one read as absent and stay in the file for the old key");

  // The checkpointer before the writer: from then on only the writer's thread uses `db`.
  store->StartCheckpointer();
  if (!store->StartWriter(secret, manifest.value_or(store::SaveManifest{}), !whole_seal, error)) return nullptr;
  if (!whole_seal && !store->values_.empty()) {
    // A file from before saves were sealed whole: its values are sealed again, with the
    // manifest, in the first commit.
    for (auto it = store->values_.begin(); it != store->values_.end(); ++it) store->MarkDirty(it);
    store->Save();
  }
  return store;
}

std::unique_ptr<ProgressStore> OpenProgressStore(const std::string& dir, Log& log, std::string* error,
                                                 bool* folder_in_use) {
  return OpenSqliteProgressStore(dir, log, error, {}, folder_in_use);
}

}  // namespace ame
