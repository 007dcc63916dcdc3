// The storage for several server processes: one shared PostgreSQL database, reached over
// libpq with a pool of connections. Every statement is prepared once per connection and
// run with its values as parameters; the table and its index are made on first start.
#pragma once

#include <memory>
#include <string>

#include "server/storage.h"

namespace ame::ranking {

// `conninfo` is a libpq connection string; at most `connections` are open at once (one per
// request served at the same time). Throws StorageError with libpq's reason, never the
// connection string itself (it may hold a password).
std::unique_ptr<RankingStorage> OpenPostgresStorage(const std::string& conninfo, int connections,
                                                    WallClock clock = SystemClock);

}  // namespace ame::ranking
