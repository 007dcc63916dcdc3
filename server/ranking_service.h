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
  // `app_key` must not be empty.
  RankingService(RankingStorage& storage, std::string_view app_key);

  // Every call below checks the key first (401), then the class (400), then the body.
  Answer Create(std::string_view class_name, std::optional<std::string_view> key, std::string_view body);
  Answer Update(std::string_view class_name, std::string_view object_id, std::optional<std::string_view> key,
                std::string_view body);
  // GET /classes/Zikan?order=-SoZikan&limit=N
  Answer List(std::string_view class_name, std::optional<std::string_view> key, std::optional<std::string_view> order,
              std::optional<std::string_view> limit);
  // The public leaderboard page: rank and play time only.
  Answer Page();

  // Compares in time independent of where the texts differ.
  bool KeyMatches(std::optional<std::string_view> key) const;

  RankingStorage& storage() { return storage_; }

 private:
  RankingStorage& storage_;
  std::array<unsigned char, 32> key_hash_{};
};

// 128 random bits from the system's secure source, as 22 characters of URL-safe base64.
std::string NewObjectId();
// The form NewObjectId gives; anything else cannot name a record.
bool IsObjectIdForm(std::string_view id);
// Escapes & < > " ' for HTML text and attributes.
std::string HtmlEscape(std::string_view text);
// "12時間05分"
std::string PlayTimeText(int32_t minutes);

}  // namespace ame::ranking
