/*
 * Chooses the storage backend from the form of the database string alone, so callers deal only
 * with the interface.
 */
#include "server/storage.h"

#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"

namespace ame::ranking {

bool IsPostgresConnectionString(const std::string& db) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<RankingStorage> OpenStorage(const std::string& db, int connections, WallClock clock) {
  if (IsPostgresConnectionString(db)) return OpenPostgresStorage(db, connections, std::move(clock));
  return OpenSqliteStorage(db, std::move(clock));
}

}  // namespace ame::ranking
