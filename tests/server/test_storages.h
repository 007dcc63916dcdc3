// For the ranking server's tests: a fresh, empty storage of either kind. SQLite is a file
// in a temporary folder; PostgreSQL is a schema of its own on the test run's throw-away
// server (tests/server/postgres_fixture.sh), so tests running at once never see each
// other's records. ctest starts that server once for all tests (AME_TEST_POSTGRES_FILE
// names its connection file); a test binary run by hand starts one of its own. A test that
// cannot reach PostgreSQL fails with the reason; it is never skipped.
#pragma once

#include <libpq-fe.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"
#include "support/test_app.h"

namespace ame::testing {

enum class StorageKind { kSqlite, kPostgres };

inline std::string StorageKindName(StorageKind kind) { return kind == StorageKind::kSqlite ? "Sqlite" : "Postgres"; }

class TestPostgres {
 public:
  // The connection string of the test run's server; throws with the reason if there is none.
  static const std::string& Base() {
    static TestPostgres instance;
    if (!instance.error_.empty()) throw std::runtime_error(instance.error_);
    return instance.base_;
  }

  // A connection string whose tables land in a new, empty schema.
  static std::string FreshDatabase() {
    const std::string& base = Base();
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    std::string schema = "test_";
    for (unsigned char b : bytes) {
      static const char* hex = "0123456789abcdef";
      schema += hex[b >> 4];
      schema += hex[b & 15];
    }
    PGconn* conn = PQconnectdb(base.c_str());
    std::string why;
    if (PQstatus(conn) != CONNECTION_OK) {
      why = PQerrorMessage(conn);
    } else {
      PGresult* r = PQexec(conn, ("CREATE SCHEMA " + schema).c_str());
      if (PQresultStatus(r) != PGRES_COMMAND_OK) why = PQresultErrorMessage(r);
      PQclear(r);
    }
    PQfinish(conn);
    if (!why.empty()) throw std::runtime_error("test PostgreSQL at " + base + ": " + why);
    return base + "?options=-csearch_path%3D" + schema;
  }

 private:
  TestPostgres() {
    if (sodium_init() < 0) error_ = "libsodium failed to start";
    if (const char* file = std::getenv("AME_TEST_POSTGRES_FILE"); file != nullptr) {
      std::ifstream in(file);
      if (!in || !std::getline(in, base_) || base_.empty()) {
        error_ = std::string("no PostgreSQL for the tests: ") + file +
                 " is missing, so the ctest fixture postgres_start failed (see its output)";
      }
      return;
    }
    state_ = std::make_unique<TempDir>();
    const std::string command =
        std::string(AME_SOURCE_DIR) + "/tests/server/postgres_fixture.sh start " + state_->path() + " >&2";
    if (std::system(command.c_str()) != 0) {
      error_ = "no PostgreSQL for the tests: tests/server/postgres_fixture.sh could not start one (see above)";
      return;
    }
    std::ifstream in(state_->File("conninfo"));
    std::getline(in, base_);
    owner_ = getpid();
  }
  ~TestPostgres() {
    // Only the process that started it stops it (not a forked child).
    if (state_ && owner_ == getpid()) {
      const std::string command =
          std::string(AME_SOURCE_DIR) + "/tests/server/postgres_fixture.sh stop " + state_->path();
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not stop the test PostgreSQL\n");
    }
  }

  std::unique_ptr<TempDir> state_;
  std::string base_;
  std::string error_;
  pid_t owner_ = 0;
};

// A fresh database description for `kind`: a file in `dir`, or a new PostgreSQL schema.
inline std::string FreshDb(StorageKind kind, const TempDir& dir) {
  return kind == StorageKind::kSqlite ? dir.File("ranking.db") : TestPostgres::FreshDatabase();
}

inline std::unique_ptr<ranking::RankingStorage> OpenTestStorage(const std::string& db, int connections = 16,
                                                                 ranking::WallClock clock = ranking::SystemClock) {
  return ranking::OpenStorage(db, connections, std::move(clock));
}

}  // namespace ame::testing
