// What the ranking server answers, apart from HTTP itself: the application key, the
// known classes and fields, new object ids, the leaderboard and its page. The HTTP layer
// only routes requests here, which keeps this part testable without sockets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage.h"

namespace ame::ranking {

inline constexpr const char* kAppKeyHeader = "X-Ame-Application-Key";
inline constexpr size_t kMaxBodyBytes = 1024;  // {"SoZikan": 2147483647} is 23 bytes
inline constexpr int kDefaultListLimit = 20;
inline constexpr int kMaxListLimit = 100;
inline constexpr int kPageRows = 100;

struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

class RankingService {
 public:
  // `app_key` must not be empty. An `operator_key` (never shipped with the game; empty for
  // none) may list record ids.
  RankingService(RankingStorage& storage, std::string_view app_key, std::string_view operator_key = {});

  // Every call below checks the key first (401), then the class (400), then the body.
  Answer Create(std::string_view class_name, std::optional<std::string_view> key, std::string_view body);
  Answer Update(std::string_view class_name, std::string_view object_id, std::optional<std::string_view> key,
                std::string_view body);
  // A PUT that would lower the record, or raise it by more than the minutes since it was
  // created (plus kUpdateSlackMinutes), is 400.
  // GET /classes/Zikan?order=-SoZikan&limit=N: {"results": [{"rank": R, "SoZikan": N}]}, equal
  // times sharing a rank; with the operator key in place of the application key each row
  // also has its "objectId".
  Answer List(std::string_view class_name, std::optional<std::string_view> key, std::optional<std::string_view> order,
              std::optional<std::string_view> limit);
  // The public leaderboard page: rank and play time only (equal times share a rank). With
  // `me`, a record id, that record's rank and time follow the list; the id is never shown.
  Answer Page(std::optional<std::string_view> me = std::nullopt);

  // Compares in time independent of where the texts differ.
  bool KeyMatches(std::optional<std::string_view> key) const;
  bool OperatorKeyMatches(std::optional<std::string_view> key) const;

  RankingStorage& storage() { return storage_; }

 private:
  RankingStorage& storage_;
  std::array<unsigned char, 32> key_hash_{};
  std::optional<std::array<unsigned char, 32>> operator_key_hash_;
};

// 128 random bits from the system's secure source, as 22 characters of URL-safe base64.
std::string NewObjectId();
// The form NewObjectId gives; anything else cannot name a record.
bool IsObjectIdForm(std::string_view id);
// Escapes & < > " ' for HTML text and attributes.
std::string HtmlEscape(std::string_view text);
// Competition ranks of a list sorted highest first: equal times share one (1, 2, 2, 4).
std::vector<int64_t> SharedRanks(const std::vector<ZikanEntry>& top);
// "12時間05分"
std::string PlayTimeText(int32_t minutes);

}  // namespace ame::ranking
