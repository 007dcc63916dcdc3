// Where the ranking server keeps its records. The server itself holds no state, so a
// large deployment can run several of it on one shared database behind this interface.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ame::ranking {

struct ZikanEntry {
  std::string object_id;
  int32_t so_zikan = 0;
};

// A storage fault (disk full, broken file): the request answers 500.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every method may be called from many threads at once.
class RankingStorage {
 public:
  virtual ~RankingStorage() = default;
  // False when the id is already taken (the caller draws another).
  virtual bool Create(const std::string& object_id, int32_t so_zikan) = 0;
  // False when no record has this id; one record's id never reaches another.
  virtual bool Update(const std::string& object_id, int32_t so_zikan) = 0;
  virtual std::optional<int32_t> Get(const std::string& object_id) = 0;
  // Highest play time first; ties in id order so that pages are stable.
  virtual std::vector<ZikanEntry> Top(int limit) = 0;
  virtual int64_t Count() = 0;
};

}  // namespace ame::ranking
