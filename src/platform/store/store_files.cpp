/*
 * Prepares the save folder, loads or creates the secret kept in it, and moves broken files out of
 * the way. LoadOrCreateSecret ties the helpers together: it reads secret.key, hands a file of the
 * wrong size to MoveAside, and otherwise has CreateFileWhole publish a new one, retrying when
 * another process creates it first. File contents are synced before they get their final name, and
 * SyncFolder then flushes the folder entry. Failures come back as a false or empty result with a
 * message in `error`, which must not be null.
 */
#include "platform/store/store_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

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
  // If the unnamed file cannot be opened, whatever the errno, the named temporary below is tried
  // instead.
  if (fd >= 0) {
    int err = 0;
    // fchmod sets the exact mode, since the umask can strip bits from the one given to open. The
    // fsync comes before linking, so the final name never points at contents that are not yet
    // flushed.
    if (fchmod(fd, 0600) != 0 || !WriteAll(fd, bytes, size) || fsync(fd) != 0) err = errno;
    if (err == 0) {
      std::string proc = "/proc/self/fd/" + std::to_string(fd);
      // The /proc entry is a symlink to the open file. AT_SYMLINK_FOLLOW links the file itself
      // rather than that symlink.
      if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) err = errno;
    }
    close(fd);
    // Success (0) and EEXIST both return here; only errors that mean this way of linking is
    // unavailable go on to the fallback.
    if (err != ENOENT && err != EOPNOTSUPP && err != EPERM) return err;
    // /proc missing or links of unnamed files refused: fall through to a named temporary.
  }
  std::string tmp = path + ".tmp-" + std::to_string(getpid());
  // Clears a leftover from an earlier process that had the same pid; O_EXCL below would otherwise
  // fail on it.
  unlink(tmp.c_str());
  fd = open(tmp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  int err = 0;
  if (fchmod(fd, 0600) != 0 || !WriteAll(fd, bytes, size) || fsync(fd) != 0) err = errno;
  close(fd);
  // link fails with EEXIST when `path` is taken, whereas rename would silently replace it. The
  // temporary name is removed afterwards in either case.
  if (err == 0 && link(tmp.c_str(), path.c_str()) != 0) err = errno;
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

bool LoadOrCreateSecret(const std::string& dir, Log& log, Secret* secret, SecretOrigin* origin, std::string* error) {
  const std::string path = dir + "/secret.key";
  // Another pass is needed after a bad file was moved aside or another process won the race to
  // create one. The limit keeps two processes from making each other loop forever.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // O_NOFOLLOW makes open fail on a symlink, which ends in the "cannot read" error below because
    // errno is not ENOENT.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      struct stat st;
      // One byte larger than a secret, so that a file that is too long gives a count of
      // kSecretBytes + 1 instead of looking like a good one.
      unsigned char buffer[kSecretBytes + 1];
      ssize_t got = -1;
      // Something that opens but is not a regular file, such as a folder, leaves `got` at -1 and
      // is moved aside like a file of the wrong size.
      bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      if (regular) {
        got = 0;
        while (got < static_cast<ssize_t>(sizeof buffer)) {
          ssize_t n = read(fd, buffer + got, sizeof buffer - static_cast<size_t>(got));
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          got += n;
        }
        // The mask covers group and other bits: mode 0640 gives 040 and is tightened, 0600 gives 0
        // and is left alone.
        if (got == static_cast<ssize_t>(kSecretBytes) && (st.st_mode & 077) != 0) {
          // Someone widened it; the secret is only worth something while it stays ours.
          if (fchmod(fd, 0600) == 0) log.Line("progress store: secret.key was readable by others; made it owner-only");
        }
      }
      close(fd);
      if (got == static_cast<ssize_t>(kSecretBytes)) {
        std::memcpy(secret->data(), buffer, kSecretBytes);
        // sodium_memzero is not optimised away, as a plain memset on a buffer about to go out of
        // scope could be.
        sodium_memzero(buffer, sizeof buffer);
        *origin = SecretOrigin::Loaded;
        return true;
      }
      sodium_memzero(buffer, sizeof buffer);
      std::string aside = MoveAside(path, false, error);
      if (aside.empty()) return false;
      log.Line("progress store: secret.key is not a " + std::to_string(kSecretBytes) +
               "-byte file; moved it aside to " + fs::path(aside).filename().string() +
               " and made a new secret (saved values sealed under the old one read as absent)");
      // With the name now free, the next pass normally finds ENOENT and creates a new secret.
      continue;
    }
    // Only a missing file leads to a new secret. Replacing one that exists but cannot be opened
    // would lose the values sealed under it.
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
    // Makes the new directory entry durable before the caller starts sealing values under this
    // secret.
    SyncFolder(dir);
    *secret = fresh;
    sodium_memzero(fresh.data(), fresh.size());
    *origin = SecretOrigin::Created;
    return true;
  }
  *error = "cannot settle on a secret in " + path;
  return false;
}

}  // namespace ame::store
