// The progress store: typed values (32-bit int, 32-bit float, text) under exact,
// case-sensitive keys, read with a default. Writes are visible at once; Save() makes
// every change durable in one transaction.
//
// On disk: an SQLite database in the user data folder. Each value is sealed with an
// authenticated cipher under a per-install secret kept beside the database, the key name
// and type bound in, so that an edited or moved value is detected and reads as absent.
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

  // Writes every key changed since the last save in one durable transaction.
  virtual void Save() = 0;
  // Clears every key at once; becomes durable with the next Save().
  virtual void DeleteAll() = 0;

  // Number of Save() calls that wrote something, for tests and benchmarks.
  virtual uint64_t save_count() const = 0;
};

// Opens (or creates) the store in `dir`. A broken database file is moved aside
// (named in a log line) and a fresh store is started; only a folder that cannot be
// created or written gives nullptr, with the reason in `error`.
std::unique_ptr<ProgressStore> OpenProgressStore(const std::string& dir, Log& log, std::string* error);

}  // namespace ame
