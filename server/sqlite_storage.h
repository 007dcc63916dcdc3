// The default storage: one SQLite file in WAL mode. Writes go through one connection in
// turn (SQLite takes one writer at a time anyway, and waiting on our own lock is far
// cheaper than its busy back-off); reads have their own connection; a background thread
// checkpoints the WAL so that no request pays for it.
#pragma once

#include <memory>
#include <string>

#include "server/storage.h"

namespace ame::ranking {

// Opens or creates the database; throws StorageError naming the file on failure.
std::unique_ptr<RankingStorage> OpenSqliteStorage(const std::string& path);

}  // namespace ame::ranking
