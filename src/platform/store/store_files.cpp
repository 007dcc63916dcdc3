#include "platform/store/store_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/services/services.h"

namespace ame::store {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText() { return std::strerror(errno); }

// Uses lstat, so a dangling symlink also counts as a taken name.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// write may take fewer bytes than asked or be interrupted by a signal, so this loops until nothing
// is left. On false, errno still holds the cause for the caller.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes `bytes` to a file that is not yet visible, then links it at `path` (never
// replacing one that exists). Returns 0, EEXIST when another process got there first,
// or another errno value.
int CreateFileWhole(const std::string& dir, const std::string& path, const unsigned char* bytes, size_t size) {
  // An unnamed file leaves nothing behind if we are killed half-way.
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    int err = 0;
    if (fchmod(fd, 0600) != 0 || !WriteAll(fd, bytes, size) || fsync(fd) != 0) err = errno;
    if (err == 0) {
      std::string proc = "/proc/self/fd/" + std::to_string(fd);
      if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) err = errno;
    }
    close(fd);
    if (err != ENOENT && err != EOPNOTSUPP && err != EPERM) return err;
    // /proc missing or links of unnamed files refused: fall through to a named temporary.
  }
  std::string tmp = path + ".tmp-" + std::to_string(getpid());
  unlink(tmp.c_str());
  fd = open(tmp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  int err = 0;
  if (fchmod(fd, 0600) != 0 || !WriteAll(fd, bytes, size) || fsync(fd) != 0) err = errno;
  close(fd);
#ifdef __EMSCRIPTEN__
  // The browser's file system has no hard links, and no other process writes in it.
  if (err == 0 && access(path.c_str(), F_OK) == 0) err = EEXIST;
  if (err == 0 && rename(tmp.c_str(), path.c_str()) != 0) err = errno;
#else
  if (err == 0 && link(tmp.c_str(), path.c_str()) != 0) err = errno;
#endif
  unlink(tmp.c_str());
  return err;
}

}  // namespace

bool EnsureWritableFolder(const std::string& dir, std::string* error) {
  std::error_code ec;
  // An existing folder is not an error here, so this can run at every start.
  fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot create the save folder " + dir + ": " + ec.message();
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    *error = "the save folder " + dir + " is not a folder";
    return false;
  }
  // Adding entries to a folder needs both write and search permission.
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write in the save folder " + dir + ": " + ErrnoText();
    return false;
  }
  return true;
}

// Best effort: a folder that cannot be opened or synced is not reported to the caller.
void SyncFolder(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string TimestampNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

std::string MoveAside(const std::string& path, bool with_companions, std::string* error) {
  std::string base = path + ".broken-" + TimestampNow();
  std::string target = base;
  // The suffixed names are checked too, because rename would overwrite an old companion. If the
  // plain name is taken the counter starts at 2, giving for example "x.broken-20261222-223000-2".
  for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n)
    target = base + "-" + std::to_string(n);
  if (rename(path.c_str(), target.c_str()) != 0) {
    *error = "cannot move " + path + " aside: " + ErrnoText();
    return {};
  }
  if (with_companions) {
    for (const char* suffix : {"-wal", "-shm"}) {
      std::string from = path + suffix;
      if (!Exists(from)) continue;
      // A journal left behind would be replayed into the fresh database: it must go.
      if (rename(from.c_str(), (target + suffix).c_str()) != 0 && unlink(from.c_str()) != 0) {
        *error = "cannot move " + from + " aside: " + ErrnoText();
        return {};
      }
    }
  }
  SyncFolder(fs::path(path).parent_path().string());
  return target;
}

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A sync tool or an editor may add white space to the key file; anything beyond that is
// not our key. Reads at most this much of a file that is not ours.
constexpr size_t kKeyFileReadLimit = 4096;

}  // namespace

bool LoadOrCreateSecret(const std::string& dir, Log& log, Secret* secret, SecretOrigin* origin, std::string* error) {
  const std::string path = dir + "/secret.key";
  for (int attempt = 0; attempt < 4; ++attempt) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      struct stat st;
      std::vector<unsigned char> buffer(kKeyFileReadLimit + 1);
      ssize_t got = -1;
      bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      if (regular) {
        got = 0;
        while (got < static_cast<ssize_t>(buffer.size())) {
          ssize_t n = read(fd, buffer.data() + got, buffer.size() - static_cast<size_t>(got));
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          got += n;
        }
      }
      bool holds_key = got >= static_cast<ssize_t>(kSecretBytes) && got <= static_cast<ssize_t>(kKeyFileReadLimit);
      for (ssize_t i = kSecretBytes; holds_key && i < got; ++i) holds_key = IsBlank(buffer[static_cast<size_t>(i)]);
      if (holds_key && (st.st_mode & 077) != 0) {
        // Someone widened it; the secret is only worth something while it stays ours.
        if (fchmod(fd, 0600) == 0) log.Line("progress store: secret.key was readable by others; made it owner-only");
      }
      close(fd);
      if (holds_key) {
        std::memcpy(secret->data(), buffer.data(), kSecretBytes);
        sodium_memzero(buffer.data(), buffer.size());
        if (got > static_cast<ssize_t>(kSecretBytes))
          log.Line("progress store: secret.key has white space after the key; read the key and ignored it");
        *origin = SecretOrigin::Loaded;
        return true;
      }
      sodium_memzero(buffer.data(), buffer.size());
      if (!regular) {
        *error = path + " is not a regular file";
        return false;
      }
      // Kept, not overwritten: with the old key back in place the values sealed under it
      // open again (rows that do not open are never deleted).
      std::string aside = MoveAside(path, false, error);
      if (aside.empty()) return false;
      log.Line("progress store: secret.key does not hold a " + std::to_string(kSecretBytes) +
               "-byte key; kept it as " + fs::path(aside).filename().string() +
               " and made a new secret (values sealed under the old one read as absent until it is put back)");
      continue;
    }
    if (errno != ENOENT) {
      *error = "cannot read " + path + ": " + ErrnoText();
      return false;
    }
    Secret fresh;
    randombytes_buf(fresh.data(), fresh.size());
    int err = CreateFileWhole(dir, path, fresh.data(), fresh.size());
    if (err == EEXIST) continue;  // another instance made it a moment ago: read theirs
    if (err != 0) {
      sodium_memzero(fresh.data(), fresh.size());
      *error = "cannot create " + path + ": " + std::strerror(err);
      return false;
    }
    SyncFolder(dir);
    *secret = fresh;
    sodium_memzero(fresh.data(), fresh.size());
    *origin = SecretOrigin::Created;
    return true;
  }
  *error = "cannot settle on a secret in " + path;
  return false;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock; the file stays (removing it would race)
}

bool FolderLock::Acquire(const std::string& dir, std::string* error, bool* in_use) {
  *in_use = false;
  const std::string path = dir + "/progress.lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + ErrnoText();
    return false;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) {
      *in_use = true;
      *error = "another copy of the game is using the save folder " + dir;
    } else {
      *error = "cannot lock " + path + ": " + std::strerror(err);
    }
    return false;
  }
  fd_ = fd;
  return true;
}

namespace {

// SQLite keeps a read lock on the "-shm" file's dead-man byte for as long as a connection
// is open (the lock bytes of the shared index start at 120, the dead-man byte is 128).
bool IndexHeldByAnotherProcess(const std::string& shm) {
  int fd = open(shm.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 120;
  probe.l_len = 9;
  const bool held = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return held;
}

// A copy of `path` that we own, moved over it.
bool ReplaceWithOwnCopy(const std::string& path, mode_t mode, std::string* why) {
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    *why = ErrnoText();
    return false;
  }
  const std::string tmp = path + ".repair-" + std::to_string(getpid());
  unlink(tmp.c_str());
  int out = open(tmp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
  bool ok = out >= 0;
  std::vector<unsigned char> chunk(64 * 1024);
  while (ok) {
    ssize_t n = read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = WriteAll(out, chunk.data(), static_cast<size_t>(n));
  }
  if (ok) ok = fsync(out) == 0;
  if (!ok) *why = ErrnoText();
  close(in);
  if (out >= 0) close(out);
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    *why = ErrnoText();
    ok = false;
  }
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

void RepairCompanions(const std::string& db_path, Log& log) {
  struct stat db;
  if (stat(db_path.c_str(), &db) != 0) return;
  // Our files are always writable by us, whatever the database's own mode.
  const mode_t mode = (db.st_mode & 0666) | 0600;
  bool checked_holder = false;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string path = db_path + suffix;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (access(path.c_str(), R_OK | W_OK) == 0) continue;
    const std::string name = fs::path(path).filename().string();
    if (!checked_holder) {
      checked_holder = true;
      if (IndexHeldByAnotherProcess(db_path + "-shm")) {
        log.Line("progress store: " + name + " is read-only and another program has the database open; left it");
        return;
      }
    }
    if (st.st_uid == geteuid() && chmod(path.c_str(), mode) == 0) {
      log.Line("progress store: " + name + " was read-only; made it writable again");
      continue;
    }
    std::string why;
    if (std::string(suffix) == "-shm") {
      // Only an index of the log: SQLite builds a new one from the log.
      if (unlink(path.c_str()) == 0) {
        log.Line("progress store: " + name + " could not be written; removed it (it is rebuilt from the log)");
        continue;
      }
      why = ErrnoText();
    } else if (ReplaceWithOwnCopy(path, mode, &why)) {
      SyncFolder(fs::path(db_path).parent_path().string());
      log.Line("progress store: " + name + " could not be written; replaced it by a writable copy");
      continue;
    }
    log.Line("progress store: " + name + " cannot be written and cannot be repaired (" + why +
             "); saves will fail until it can");
  }
}

}  // namespace ame::store
