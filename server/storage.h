// Where the ranking server keeps its records. The server itself holds no state, so a
// large deployment can run several of it on one shared database behind this interface.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ame::ranking {

struct ZikanEntry {
  std::string object_id;
  int32_t so_zikan = 0;
};

// A storage fault (disk full, broken file, lost database connection): the request answers 500.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A record's play time only grows, and by at most one minute per minute since the record
// was created, plus this much for sends delayed on the way or a clock that ran slightly ahead.
inline constexpr int64_t kUpdateSlackMinutes = 10;

enum class UpdateResult {
  kUpdated,
  kNoSuchRecord,
  kRefused,  // lower than the stored time, or more than time allows since creation
};

// Seconds since the epoch; tests pass a clock of their own to move time on.
using WallClock = std::function<int64_t()>;
inline int64_t SystemClock() { return static_cast<int64_t>(std::time(nullptr)); }

// Every method may be called from many threads at once.
class RankingStorage {
 public:
  virtual ~RankingStorage() = default;
  // False when the id is already taken (the caller draws another).
  virtual bool Create(const std::string& object_id, int32_t so_zikan) = 0;
  // Checks the rule above and writes in one step, so that two updates of one record at once
  // can never leave it lower than either allowed.
  virtual UpdateResult Update(const std::string& object_id, int32_t so_zikan) = 0;
  virtual std::optional<int32_t> Get(const std::string& object_id) = 0;
  // Highest play time first; ties in id order so that pages are stable. Read off the index.
  virtual std::vector<ZikanEntry> Top(int limit) = 0;
  // How many records have a play time above `so_zikan` (a range of the index): the rank of
  // that time is this plus one.
  virtual int64_t CountAbove(int32_t so_zikan) = 0;
  virtual int64_t Count() = 0;
};

// --db: a libpq connection string ("postgresql://…" or "postgres://…") selects PostgreSQL,
// anything else names a SQLite file. `connections` bounds PostgreSQL's pool.
bool IsPostgresConnectionString(const std::string& db);
std::unique_ptr<RankingStorage> OpenStorage(const std::string& db, int connections, WallClock clock = SystemClock);

}  // namespace ame::ranking
