// Helpers for the progress store tests: a scratch folder, and raw access to the
// database file the way someone editing it by hand would have.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace ame::store_test {

// Owns a new folder for as long as the object lives. Copying is disabled because the first copy to
// be destroyed would delete the folder under the other.
class TempDir {
 public:
  TempDir() {
    std::string base = (std::filesystem::temp_directory_path() / "ame-store-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer and base holds
    // the real name only after the call.
    if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    path_ = base;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload does not report a failed removal by throwing, which matters because
    // an exception leaving a destructor ends the program.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares file contents without printing kilobytes of binary on a mismatch.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Stops at the first different byte or at the end of the shorter string: "abc" against "abcd"
  // reports byte 3.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at byte " << at;
}

// Replaces the whole content, so writing "short" over a 32-byte file leaves 5 bytes. An existing
// file keeps its permissions.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names in `dir` that start with `prefix`.
inline std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The names come in no particular order.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// A plain SQLite connection to a store's file (the store itself closed or not).
class RawDb {
 public:
  explicit RawDb(const std::string& path, bool create = false) {
    // Without create a missing file is an error, so a wrong path does not quietly become a new
    // empty database.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
    // Waits up to 2 seconds for a lock, since a store may have the same file open.
    sqlite3_busy_timeout(db_, 2000);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* get() const { return db_; }

  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "?";
      // SQLite allocates the message, so it is freed here, after its text was copied and before
      // the throw.
      sqlite3_free(message);
      throw std::runtime_error(sql + ": " + text);
    }
  }

  // The stored bytes of one key's value (empty when there is no such row).
  std::vector<unsigned char> Blob(const std::string& key) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM progress WHERE key = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::vector<unsigned char> bytes;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 0));
      // The bytes are copied out because the pointer from SQLite is valid only until the statement
      // is stepped again or finalized.
      bytes.assign(data, data + sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return bytes;
  }

  void SetBlob(const std::string& key, const std::vector<unsigned char>& bytes) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "UPDATE progress SET value = ?2 WHERE key = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(stmt, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    // An UPDATE that matches no row still ends with SQLITE_DONE. Checking the change count keeps a
    // mistyped key from turning an edit into nothing.
    if (rc != SQLITE_DONE || sqlite3_changes(db_) != 1) throw std::runtime_error("no row for " + key);
  }

  int RowCount() {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM progress", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    int n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. A file that
// cannot be read by stat gives 0.
inline unsigned FileMode(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace ame::store_test
