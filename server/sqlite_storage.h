// The default storage: one SQLite file in WAL mode. Writes go through one connection,
// several at a time in one transaction (group commit: SQLite takes one writer at a time
// anyway, and a commit costs far more than a row); reads have their own connection; a
// background thread checkpoints the WAL so that it stays small and no request pays for it.
#pragma once

#include <memory>
#include <string>

#include "server/storage.h"

namespace ame::ranking {

// Opens or creates the database (adding the columns an older file lacks); throws
// StorageError naming the file on failure.
std::unique_ptr<RankingStorage> OpenSqliteStorage(const std::string& path, WallClock clock = SystemClock);

}  // namespace ame::ranking
