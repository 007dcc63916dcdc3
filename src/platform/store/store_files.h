// The files beside the progress database: the install's secret, and moving a broken
// file out of the way under a timestamped name.
#pragma once

#include <string>

#include "platform/store/sealed_value.h"

namespace ame {
class Log;
}

namespace ame::store {

// Creates `dir` if needed and checks that we can write in it.
bool EnsureWritableFolder(const std::string& dir, std::string* error);

// Flushes a folder's entries (after a rename or link inside it).
void SyncFolder(const std::string& dir);

// "20261222-223000", local time.
std::string TimestampNow();

enum class SecretOrigin { Loaded, Created };

// Reads <dir>/secret.key, or creates it (owner-only, written whole under a temporary
// name and linked in place, so that a crash leaves either no file or the full one).
// White space after the key (an editor's newline) is ignored. A file that holds no key is
// kept under another name and a new secret made, with a log line.
bool LoadOrCreateSecret(const std::string& dir, Log& log, Secret* secret, SecretOrigin* origin, std::string* error);

// Renames `path` to "<path>.broken-<timestamp>" (a counter added if that name is taken)
// and its "-wal"/"-shm" companions to the same name plus the suffix. Returns the new name
// of `path`, or an empty string with `error` set.
std::string MoveAside(const std::string& path, bool with_companions, std::string* error);

// Holds <dir>/progress.lock with flock for as long as it lives: one copy of the game per
// save folder, so that two copies never write their own stale values over each other.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False with `error` set; `in_use` tells whether another process holds the folder.
  bool Acquire(const std::string& dir, std::string* error, bool* in_use);

 private:
  int fd_ = -1;
};

// The database's "-wal" and "-shm" files that we cannot write (made read-only along with
// the database once): given back their write permission, or replaced by a copy of our own,
// unless another program has the database open. Each repair gets a log line.
void RepairCompanions(const std::string& db_path, Log& log);

}  // namespace ame::store
