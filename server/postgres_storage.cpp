#include "server/postgres_storage.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace ame::ranking {
namespace {

// libpq's type numbers for the parameters.
constexpr Oid kText = 25;
constexpr Oid kInt4 = 23;
constexpr Oid kInt8 = 20;

struct Prepared {
  const char* name;
  const char* sql;
  std::vector<Oid> types;
};

// Ids sort bytewise ("C"), as in SQLite, so ties come in the same order from both storages.
// The play time is checked and written in one statement: the row lock it takes makes two
// updates at once see each other's result.
const Prepared kStatements[] = {
    {"create",
     "INSERT INTO zikan(object_id, so_zikan, created_zikan, created_at, updated_at) VALUES($1, $2, $2, $3, $3)"
     " ON CONFLICT (object_id) DO NOTHING",
     {kText, kInt4, kInt8}},
    {"update",
     "UPDATE zikan SET so_zikan = $2, updated_at = $3 WHERE object_id = $1"
     " AND so_zikan <= $2 AND $2 <= created_zikan + ($3 - created_at) / 60 + $4",
     {kText, kInt8, kInt8, kInt8}},
    {"exists", "SELECT 1 FROM zikan WHERE object_id = $1", {kText}},
    {"get", "SELECT so_zikan FROM zikan WHERE object_id = $1", {kText}},
    {"top", "SELECT object_id, so_zikan FROM zikan ORDER BY so_zikan DESC, object_id LIMIT $1", {kInt4}},
    // Whole buckets above the time's own, then the times above it within its bucket.
    {"above",
     "SELECT (SELECT coalesce(sum(n), 0) FROM zikan_bucket WHERE bucket > ($1::bigint >> 10))"
     " + (SELECT coalesce(sum(n), 0) FROM zikan_count"
     "    WHERE so_zikan > $1 AND so_zikan < ((($1::bigint >> 10) + 1) << 10))",
     {kInt4}},
    {"count", "SELECT count(*) FROM zikan", {}},
};

constexpr const char* kSchema =
    "BEGIN;"
    // Two servers starting at once would race to make the table.
    "SELECT pg_advisory_xact_lock(7262001);"
    "CREATE TABLE IF NOT EXISTS zikan ("
    " object_id text COLLATE \"C\" PRIMARY KEY,"
    " so_zikan integer NOT NULL,"
    " created_zikan integer NOT NULL,"
    " created_at bigint NOT NULL,"
    " updated_at bigint NOT NULL);"
    "CREATE INDEX IF NOT EXISTS zikan_by_time ON zikan (so_zikan DESC, object_id);"
    // A player's rank is one plus the number of records above their time. Counting those
    // rows would take as long as there are players above; instead a trigger keeps the
    // number of records at each play time and in each 1,024-minute bucket, so a rank adds
    // up at most the buckets above plus 1,024 times. Rows are locked in one order (times
    // before buckets, lower before higher: a time only rises), so updates never deadlock.
    "DO $$ BEGIN"
    " IF to_regclass('zikan_count') IS NULL THEN"
    "  CREATE TABLE zikan_count (so_zikan integer PRIMARY KEY, n bigint NOT NULL);"
    "  CREATE TABLE zikan_bucket (bucket integer PRIMARY KEY, n bigint NOT NULL);"
    "  INSERT INTO zikan_count SELECT so_zikan, count(*) FROM zikan GROUP BY so_zikan;"
    "  INSERT INTO zikan_bucket SELECT so_zikan >> 10, count(*) FROM zikan GROUP BY so_zikan >> 10;"
    " END IF;"
    " END $$;"
    "CREATE OR REPLACE FUNCTION zikan_counted() RETURNS trigger LANGUAGE plpgsql AS $$"
    " DECLARE moved boolean := TG_OP = 'INSERT' OR (OLD.so_zikan >> 10) <> (NEW.so_zikan >> 10);"
    " BEGIN"
    "  IF TG_OP = 'UPDATE' THEN"
    "   IF OLD.so_zikan = NEW.so_zikan THEN RETURN NULL; END IF;"
    "   UPDATE zikan_count SET n = n - 1 WHERE so_zikan = OLD.so_zikan;"
    "  END IF;"
    "  INSERT INTO zikan_count VALUES (NEW.so_zikan, 1)"
    "   ON CONFLICT (so_zikan) DO UPDATE SET n = zikan_count.n + 1;"
    "  IF moved THEN"
    "   IF TG_OP = 'UPDATE' THEN UPDATE zikan_bucket SET n = n - 1 WHERE bucket = OLD.so_zikan >> 10; END IF;"
    "   INSERT INTO zikan_bucket VALUES (NEW.so_zikan >> 10, 1)"
    "    ON CONFLICT (bucket) DO UPDATE SET n = zikan_bucket.n + 1;"
    "  END IF;"
    "  RETURN NULL;"
    " END $$;"
    "CREATE OR REPLACE TRIGGER zikan_counted AFTER INSERT OR UPDATE OF so_zikan ON zikan"
    " FOR EACH ROW EXECUTE FUNCTION zikan_counted();"
    "COMMIT;";

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string Reason(PGconn* conn) {
  std::string why = PQerrorMessage(conn);
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  return why;
}

class PostgresStorage final : public RankingStorage {
 public:
  PostgresStorage(std::string conninfo, int connections, WallClock clock)
      : conninfo_(std::move(conninfo)), max_open_(connections < 1 ? 1 : connections), clock_(std::move(clock)) {
    PGconn* first = Connect(/*make_schema=*/true);
    idle_.push_back(first);
    open_ = 1;
  }

  ~PostgresStorage() override {
    for (PGconn* conn : idle_) PQfinish(conn);
  }

  bool Create(const std::string& object_id, int32_t so_zikan) override {
    const std::string value = std::to_string(so_zikan);
    const std::string now = std::to_string(clock_());
    Session s(*this);
    Result r = s.Run("create", {object_id.c_str(), value.c_str(), now.c_str()}, PGRES_COMMAND_OK);
    return std::string(PQcmdTuples(r.get())) == "1";
  }

  UpdateResult Update(const std::string& object_id, int32_t so_zikan) override {
    const std::string value = std::to_string(so_zikan);
    const std::string now = std::to_string(clock_());
    const std::string slack = std::to_string(kUpdateSlackMinutes);
    Session s(*this);
    Result r = s.Run("update", {object_id.c_str(), value.c_str(), now.c_str(), slack.c_str()}, PGRES_COMMAND_OK);
    if (std::string(PQcmdTuples(r.get())) == "1") return UpdateResult::kUpdated;
    // Records are never deleted, so one that is there now was there for the update.
    Result there = s.Run("exists", {object_id.c_str()}, PGRES_TUPLES_OK);
    return PQntuples(there.get()) > 0 ? UpdateResult::kRefused : UpdateResult::kNoSuchRecord;
  }

  std::optional<int32_t> Get(const std::string& object_id) override {
    Session s(*this);
    Result r = s.Run("get", {object_id.c_str()}, PGRES_TUPLES_OK);
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return static_cast<int32_t>(std::stol(PQgetvalue(r.get(), 0, 0)));
  }

  std::vector<ZikanEntry> Top(int limit) override {
    const std::string n = std::to_string(limit);
    Session s(*this);
    Result r = s.Run("top", {n.c_str()}, PGRES_TUPLES_OK);
    std::vector<ZikanEntry> out;
    const int rows = PQntuples(r.get());
    out.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      out.push_back({PQgetvalue(r.get(), i, 0), static_cast<int32_t>(std::stol(PQgetvalue(r.get(), i, 1)))});
    }
    return out;
  }

  int64_t CountAbove(int32_t so_zikan) override {
    const std::string value = std::to_string(so_zikan);
    Session s(*this);
    Result r = s.Run("above", {value.c_str()}, PGRES_TUPLES_OK);
    return std::stoll(PQgetvalue(r.get(), 0, 0));
  }

  int64_t Count() override {
    Session s(*this);
    Result r = s.Run("count", {}, PGRES_TUPLES_OK);
    return std::stoll(PQgetvalue(r.get(), 0, 0));
  }

 private:
  // One pooled connection for the length of a call. A connection that broke is closed
  // instead of going back, and the next call opens a fresh one.
  class Session {
   public:
    explicit Session(PostgresStorage& owner) : owner_(owner), conn_(owner.Acquire()) {}
    ~Session() { owner_.Release(conn_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A connection the database dropped (a restart, a fail-over, an idle time-out) is
    // opened again and the statement sent once more: each of ours may safely run twice
    // (an update sends the same time again; a create whose answer was lost leaves one
    // unused record).
    Result Run(const char* name, std::initializer_list<const char*> params, ExecStatusType expected) {
      const std::vector<const char*> values(params);
      Result r(PQexecPrepared(conn_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
      if ((!r || PQresultStatus(r.get()) != expected) && PQstatus(conn_) == CONNECTION_BAD) {
        PQreset(conn_);
        if (PQstatus(conn_) == CONNECTION_OK && Ready(conn_, false).empty()) {
          r.reset(PQexecPrepared(conn_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
        }
      }
      if (!r || PQresultStatus(r.get()) != expected) {
        throw StorageError(std::string("PostgreSQL ") + name + ": " +
                           (r ? PQresultErrorMessage(r.get()) : Reason(conn_).c_str()));
      }
      return r;
    }

   private:
    PostgresStorage& owner_;
    PGconn* conn_;
  };

  PGconn* Connect(bool make_schema) {
    PGconn* conn = PQconnectdb(conninfo_.c_str());
    if (conn == nullptr) throw StorageError("PostgreSQL: out of memory");
    const std::string why = PQstatus(conn) != CONNECTION_OK ? "cannot connect: " + Reason(conn) : Ready(conn, make_schema);
    if (!why.empty()) {
      PQfinish(conn);
      throw StorageError("PostgreSQL " + why);
    }
    return conn;
  }

  // Settles a fresh connection's session and prepares the statements; the reason if not.
  static std::string Ready(PGconn* conn, bool make_schema) {
    // As with SQLite's NORMAL: a crash of the database loses at most the last moments of
    // updates, never the table, and the game sends its time again a minute later. In
    // return, a commit does not wait for the disk.
    Result setting(PQexec(conn, "SET synchronous_commit = off; SET client_min_messages = warning"));
    if (PQresultStatus(setting.get()) != PGRES_COMMAND_OK) return "setting: " + Reason(conn);
    if (make_schema) {
      Result schema(PQexec(conn, kSchema));
      if (PQresultStatus(schema.get()) != PGRES_COMMAND_OK) {
        const std::string why = "cannot make the table: " + Reason(conn);
        Result rollback(PQexec(conn, "ROLLBACK"));
        return why;
      }
    }
    for (const Prepared& p : kStatements) {
      Result r(PQprepare(conn, p.name, p.sql, static_cast<int>(p.types.size()), p.types.data()));
      if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return std::string("cannot prepare ") + p.name + ": " + Reason(conn);
    }
    return {};
  }

  PGconn* Acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty() || open_ < max_open_; });
    if (!idle_.empty()) {
      PGconn* conn = idle_.back();
      idle_.pop_back();
      return conn;
    }
    ++open_;
    lock.unlock();
    try {
      return Connect(/*make_schema=*/false);
    } catch (...) {
      lock.lock();
      --open_;
      available_.notify_one();
      throw;
    }
  }

  void Release(PGconn* conn) {
    const bool healthy = PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
    if (!healthy) PQfinish(conn);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (healthy) {
        idle_.push_back(conn);
      } else {
        --open_;
      }
    }
    available_.notify_one();
  }

  std::string conninfo_;
  int max_open_;
  WallClock clock_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<PGconn*> idle_;
  int open_ = 0;
};

}  // namespace

std::unique_ptr<RankingStorage> OpenPostgresStorage(const std::string& conninfo, int connections, WallClock clock) {
  return std::make_unique<PostgresStorage>(conninfo, connections, std::move(clock));
}

}  // namespace ame::ranking
