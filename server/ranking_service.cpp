/*
 * Turns requests already split into strings into a status, a body and a content type. The only
 * state is the storage reference and the key hashes set by the constructor. Create, Update and
 * List stop at the first failed check, so storage is touched only after key, class and input have
 * passed; Page asks for no key. What storage throws passes through uncaught to the caller. Ranks
 * come from two places that must agree: SharedRanks for listed rows, CountAbove plus one for a
 * single player.
 */
#include "server/ranking_service.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace ame::ranking {
namespace {

using nlohmann::json;

// Messages passed here are fixed texts, never request data: dump() throws on invalid UTF-8.
Answer Error(int status, std::string_view message) {
  return {status, json{{"error", std::string(message)}}.dump()};
}

// Unkeyed hash with a 32-byte result whatever the key's length. sodium_init must have run before,
// which the constructor sees to.
std::array<unsigned char, 32> HashKey(std::string_view key) {
  std::array<unsigned char, 32> out{};
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr,
                     0);
  return out;
}

// The one class the game sends, with its one field.
constexpr std::string_view kZikan = "Zikan";
constexpr std::string_view kSoZikan = "SoZikan";

// Parses {"SoZikan": N} with N an integer in [0, 2^31-1] and no other field.
std::optional<int32_t> ParseZikanBody(std::string_view body, std::string* why) {
  // The last argument turns exceptions off: malformed text comes back as a discarded value
  // instead.
  const json doc = json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded()) {
    *why = "body is not JSON";
    return std::nullopt;
  }
  // Must come before the field loop: items() also walks arrays and plain values, so a body of 5
  // would be reported as an unknown field.
  if (!doc.is_object()) {
    *why = "body must be a JSON object";
    return std::nullopt;
  }
  for (const auto& [field, value] : doc.items()) {
    if (field != kSoZikan) {
      *why = "unknown field";
      return std::nullopt;
    }
  }
  auto it = doc.find(kSoZikan);
  if (it == doc.end()) {
    *why = "SoZikan is missing";
    return std::nullopt;
  }
  // Booleans and fractions are not play times; 1e3 parses as a fraction and is refused too.
  if (!it->is_number_integer()) {
    *why = "SoZikan must be an integer";
    return std::nullopt;
  }
  // The parser stores integers without a minus sign as unsigned. The range is checked in 64 bits
  // before narrowing, so 2147483648 is refused rather than wrapped to a negative time. Digits
  // beyond 64 bits parse as a fraction and have already been refused above.
  if (it->is_number_unsigned()) {
    const auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      *why = "SoZikan is out of range";
      return std::nullopt;
    }
    return static_cast<int32_t>(v);
  }
  // Reached by numbers written with a minus sign: -5 is refused, while -0 is stored as 0 and
  // accepted.
  const auto v = it->get<int64_t>();
  if (v < 0 || v > std::numeric_limits<int32_t>::max()) {
    *why = "SoZikan is out of range";
    return std::nullopt;
  }
  return static_cast<int32_t>(v);
}

}  // namespace

std::string NewObjectId() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // 16 bytes are 128 bits, at six bits a character 22 characters. The macro adds one for the
  // terminating zero, which the conversion to std::string on return relies on.
  char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return text;
}

// Looks only at length and alphabet, not at whether the record exists. The ranges are spelled out
// so that the result does not depend on the locale.
bool IsObjectIdForm(std::string_view id) {
  if (id.size() != 22) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// One pass over the input, so the & of an entity just written is not escaped again. Bytes of
// multi-byte UTF-8 characters match no case and are copied unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Expects minutes of zero or more. 725 gives 12 hours and a rest of 5, padded to 05; hours are not
// padded.
std::string PlayTimeText(int32_t minutes) {
  const int32_t hours = minutes / 60;
  const int32_t rest = minutes % 60;
  return std::to_string(hours) + "時間" + (rest < 10 ? "0" : "") + std::to_string(rest) + "分";
}

// The list must start at the very top, because a rank is the position in it. For times 90, 60, 60,
// 30 the second 60 copies rank 2 from its neighbour, and 30 at index 3 gets 4.
std::vector<int64_t> SharedRanks(const std::vector<ZikanEntry>& top) {
  std::vector<int64_t> ranks(top.size());
  for (size_t i = 0; i < top.size(); ++i) {
    ranks[i] = (i > 0 && top[i].so_zikan == top[i - 1].so_zikan) ? ranks[i - 1] : static_cast<int64_t>(i) + 1;
  }
  return ranks;
}

RankingService::RankingService(RankingStorage& storage, std::string_view app_key, std::string_view operator_key)
    : storage_(storage) {
  // Must precede HashKey. A repeated start returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  if (app_key.empty()) throw std::invalid_argument("the application key is empty");
  // With equal keys, every holder of the application key would be shown record ids.
  if (operator_key == app_key) throw std::invalid_argument("the operator key must differ from the application key");
  key_hash_ = HashKey(app_key);
  // An empty operator key leaves the hash unset; hashing it would let an empty key sent by a
  // client match.
  if (!operator_key.empty()) operator_key_hash_ = HashKey(operator_key);
}

bool RankingService::KeyMatches(std::optional<std::string_view> key) const {
  // Hashing first gives equal lengths, so the comparison reveals nothing of the key.
  const std::array<unsigned char, 32> sent = HashKey(key.value_or(std::string_view{}));
  // A missing key was hashed as empty text above, so has_value() is what rejects it.
  return key.has_value() && sodium_memcmp(sent.data(), key_hash_.data(), sent.size()) == 0;
}

bool RankingService::OperatorKeyMatches(std::optional<std::string_view> key) const {
  if (!operator_key_hash_ || !key) return false;
  const std::array<unsigned char, 32> sent = HashKey(*key);
  return sodium_memcmp(sent.data(), operator_key_hash_->data(), sent.size()) == 0;
}

Answer RankingService::Create(std::string_view class_name, std::optional<std::string_view> key,
                              std::string_view body) {
  if (!KeyMatches(key)) return Error(401, "application key missing or wrong");
  if (class_name != kZikan) return Error(400, "unknown class");
  if (body.size() > kMaxBodyBytes) return Error(413, "body too large");
  std::string why;
  const std::optional<int32_t> value = ParseZikanBody(body, &why);
  if (!value) return Error(400, why);
  // 128 random bits never collide in practice; the loop only keeps that a promise.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // A fresh id for each attempt: storage returns false when the id is taken, and the same one
    // would fail again.
    std::string id = NewObjectId();
    if (storage_.Create(id, *value)) return {201, json{{"objectId", id}}.dump()};
  }
  return Error(500, "could not assign an id");
}

Answer RankingService::Update(std::string_view class_name, std::string_view object_id,
                              std::optional<std::string_view> key, std::string_view body) {
  if (!KeyMatches(key)) return Error(401, "application key missing or wrong");
  if (class_name != kZikan) return Error(400, "unknown class");
  if (body.size() > kMaxBodyBytes) return Error(413, "body too large");
  std::string why;
  const std::optional<int32_t> value = ParseZikanBody(body, &why);
  if (!value) return Error(400, why);
  // Checked after the body, so a request with both wrong gets 400, not 404. Text of another form
  // never reaches storage.
  if (!IsObjectIdForm(object_id)) return Error(404, "no such record");
  const std::string id(object_id);
  // Storage compares and writes in one step, so no check is made here beforehand. In the SQLite
  // storage, a record created at 100 and 90 seconds old may rise to 101 plus the slack, and
  // sending the same value again counts as updated.
  switch (storage_.Update(id, *value)) {
    case UpdateResult::kUpdated: break;
    case UpdateResult::kNoSuchRecord: return Error(404, "no such record");
    case UpdateResult::kRefused: return Error(400, "SoZikan may neither go down nor grow faster than time passes");
  }
  return {200, json{{"objectId", id}, {"SoZikan", *value}}.dump()};
}

Answer RankingService::List(std::string_view class_name, std::optional<std::string_view> key,
                            std::optional<std::string_view> order, std::optional<std::string_view> limit) {
  // An id is what lets a client update a record, and the application key is in every copy
  // of the game: the list shows ranks and times, and ids only to the operator's own key.
  const bool with_ids = OperatorKeyMatches(key);
  if (!with_ids && !KeyMatches(key)) return Error(401, "application key missing or wrong");
  if (class_name != kZikan) return Error(400, "unknown class");
  if (order && *order != "-SoZikan") return Error(400, "order must be -SoZikan");
  int n = kDefaultListLimit;
  if (limit) {
    const char* first = limit->data();
    const char* last = first + limit->size();
    unsigned long long parsed = 0;
    // For an unsigned target from_chars takes no sign or leading space, so "-5" and "+5" fail. It
    // stops at the first non-digit, hence the test of `end` below: "12x" is refused.
    auto [end, ec] = std::from_chars(first, last, parsed);
    // A number too large to hold leaves `parsed` untouched: it is still a positive count
    // and is capped like any other large one.
    const bool too_large = ec == std::errc::result_out_of_range;
    if (limit->empty() || end != last || (ec != std::errc() && !too_large) || (!too_large && parsed == 0)) {
      return Error(400, "limit must be a positive integer");
    }
    // Capped before the cast, so the value always fits an int: 5000 becomes 100, 50 stays 50.
    n = (too_large || parsed > kMaxListLimit) ? kMaxListLimit : static_cast<int>(parsed);
  }
  // Made an array explicitly, so an empty board is sent as [] and not null.
  json results = json::array();
  const std::vector<ZikanEntry> top = storage_.Top(n);
  const std::vector<int64_t> ranks = SharedRanks(top);
  for (size_t i = 0; i < top.size(); ++i) {
    json row = {{"rank", ranks[i]}, {kSoZikan, top[i].so_zikan}};
    if (with_ids) row["objectId"] = top[i].object_id;
    results.push_back(std::move(row));
  }
  return {200, json{{"results", std::move(results)}}.dump()};
}

Answer RankingService::Page(std::optional<std::string_view> me) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\"><title>雨 ランキング</title>"
      "<style>body{font-family:sans-serif;background:#eef2f6;color:#223;margin:2em}"
      "table{border-collapse:collapse}td,th{padding:.3em 1.2em;text-align:right}"
      "tr:nth-child(even){background:#dde4ec}</style></head><body>"
      "<h1>雨 プレイ時間ランキング</h1>";
  const std::vector<ZikanEntry> top = storage_.Top(kPageRows);
  if (top.empty()) {
    html += "<p>まだ記録がありません。</p>";
  } else {
    html += "<table><tr><th>順位</th><th>プレイ時間</th></tr>";
    const std::vector<int64_t> ranks = SharedRanks(top);
    for (size_t i = 0; i < top.size(); ++i) {
      html += "<tr><td>" + HtmlEscape(std::to_string(ranks[i])) + "</td><td>" +
              HtmlEscape(PlayTimeText(top[i].so_zikan)) + "</td></tr>";
    }
    html += "</table>";
  }
  // The player's own line: found by the id the game holds, shown without it.
  if (me) {
    // A malformed id and an unknown one end in the same message, the first without a query.
    const std::optional<int32_t> mine = IsObjectIdForm(*me) ? storage_.Get(std::string(*me)) : std::nullopt;
    if (mine) {
      // Counts strictly higher times, so equal times share a rank as in SharedRanks: two records
      // above give rank 3. This also works for players below the last listed row. The list was
      // read in an earlier call, so a write in between can make the two differ.
      const int64_t rank = storage_.CountAbove(*mine) + 1;
      html += "<h2>あなたの記録</h2><table><tr><th>順位</th><th>プレイ時間</th></tr><tr class=\"me\"><td>" +
              HtmlEscape(std::to_string(rank)) + "</td><td>" + HtmlEscape(PlayTimeText(*mine)) + "</td></tr></table>";
    } else {
      html += "<p>あなたの記録は見つかりません。</p>";
    }
  }
  html += "</body></html>\n";
  return {200, std::move(html), "text/html; charset=utf-8"};
}

}  // namespace ame::ranking
