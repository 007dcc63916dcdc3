// The progress store: typed values (32-bit int, 32-bit float, text) under exact,
// case-sensitive keys, read with a default. Writes are visible at once; Save() hands every
// change to the store's writer, which makes it durable in one transaction without the game
// waiting for the disk (reads are served from memory meanwhile).
//
// On disk: an SQLite database in the user data folder, held by one copy of the game at a
// time. Each value is sealed with an authenticated cipher under a per-install secret kept
// beside the database, the key name, type and writing save bound in, and each save seals a
// manifest of which save wrote each row: a value edited, moved or copied from an older save
// is detected and reads as absent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ame {

class Log;

class ProgressStore {
 public:
  enum class Type { Int, Float, Text };

  virtual ~ProgressStore() = default;

  virtual int GetInt(std::string_view key, int fallback) const = 0;
  virtual float GetFloat(std::string_view key, float fallback) const = 0;
  virtual std::string GetText(std::string_view key, std::string fallback = {}) const = 0;
  virtual bool Has(std::string_view key) const = 0;
  virtual std::optional<Type> TypeOf(std::string_view key) const = 0;

  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetText(std::string_view key, std::string value) = 0;

  // Hands every key changed since the last save to the writer, which commits them in one
  // durable transaction, in order with the saves before and after it.
  virtual void Save() = 0;
  // Clears every key at once; becomes durable with the next Save().
  virtual void DeleteAll() = 0;

  // Number of Save() calls that had something to write, for tests and benchmarks.
  virtual uint64_t save_count() const = 0;
  // True from a commit that failed until one succeeds (the game shows a notice meanwhile).
  virtual bool save_failing() const = 0;
  // Waits until every save so far is on disk or a try at it has failed; true when on disk.
  virtual bool Flush() = 0;
};

// Opens (or creates) the store in `dir`. A broken database file is moved aside
// (named in a log line) and a fresh store is started; a folder that cannot be created or
// written, or that another copy of the game holds (`folder_in_use` set), gives nullptr
// with the reason in `error`.
std::unique_ptr<ProgressStore> OpenProgressStore(const std::string& dir, Log& log, std::string* error,
                                                 bool* folder_in_use = nullptr);

}  // namespace ame
