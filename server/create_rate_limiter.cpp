/*
 * Keeps one token bucket per client key and turns socket addresses into those keys. Allow finds or
 * creates the bucket, refills it for the time passed since its last update, and takes a token;
 * Refund puts one back. No timer runs: tokens grow only when a bucket is looked at. The mutex
 * guards the map, and Refill and ForgetFullBuckets count on Allow already holding it. The text
 * variants parse into a sockaddr and reuse the socket versions, so both spell an address alike.
 */
#include "server/create_rate_limiter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ame::ranking {

// A negative rate becomes 0, which turns limiting off. With 30 per minute, a bucket holds 30
// tokens and gains 0.5 a second.
CreateRateLimiter::CreateRateLimiter(int per_minute, size_t max_addresses)
    : capacity_(std::max(0, per_minute)), per_second_(std::max(0, per_minute) / 60.0),
      max_addresses_(std::max<size_t>(1, max_addresses)) {}

void CreateRateLimiter::Refill(Bucket& bucket, Clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
  // Callers read the clock before taking the lock, so `now` may be older than `updated`; moving
  // `updated` back would credit the same time twice.
  if (seconds > 0) {
    bucket.tokens = std::min(capacity_, bucket.tokens + seconds * per_second_);
    bucket.updated = now;
  }
}

// A full bucket equals a newly made one, so erasing it loses nothing. This walks the whole map,
// hence only at the size limit.
void CreateRateLimiter::ForgetFullBuckets(Clock::time_point now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    Refill(it->second, now);
    it = it->second.tokens >= capacity_ ? buckets_.erase(it) : std::next(it);
  }
}

bool CreateRateLimiter::Allow(std::string_view client, Clock::time_point now, int* retry_after_seconds) {
  if (capacity_ <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = buckets_.find(std::string(client));
  if (it == buckets_.end()) {
    if (buckets_.size() >= max_addresses_) ForgetFullBuckets(now);
    if (buckets_.size() >= max_addresses_) {
      // Any bucket left alone fills within 60 seconds, whatever the rate, and can then be
      // forgotten.
      if (retry_after_seconds) *retry_after_seconds = 60;
      return false;
    }
    it = buckets_.emplace(std::string(client), Bucket{capacity_, now}).first;
  }
  Bucket& bucket = it->second;
  Refill(bucket, now);
  if (bucket.tokens >= 1.0) {
    bucket.tokens -= 1.0;
    return true;
  }
  // Rounded up so that a whole token is there after the wait: at 6 per minute with 0.25 left, 0.75
  // / 0.1 = 7.5 gives 8.
  if (retry_after_seconds) {
    *retry_after_seconds = std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / per_second_)));
  }
  return false;
}

void CreateRateLimiter::Refund(std::string_view client) {
  if (capacity_ <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = buckets_.find(std::string(client));
  // A forgotten bucket needs no refund, as it would start full again. The cap matters when
  // refilling has already replaced the token.
  if (it != buckets_.end()) it->second.tokens = std::min(capacity_, it->second.tokens + 1.0);
}

size_t CreateRateLimiter::addresses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return buckets_.size();
}

std::string ClientKey(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address == nullptr) return "unknown";
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return text;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      in_addr v4{};
      std::memcpy(&v4, v6->sin6_addr.s6_addr + 12, sizeof v4);
      inet_ntop(AF_INET, &v4, text, sizeof text);
      return text;
    }
    in6_addr prefix = v6->sin6_addr;
    // Clears the host half: 2001:db8::1 and 2001:db8::2 both become "2001:db8::/64".
    std::memset(prefix.s6_addr + 8, 0, 8);
    inet_ntop(AF_INET6, &prefix, text, sizeof text);
    return std::string(text) + "/64";
  }
  return "unknown";
}

std::optional<std::string> ClientKeyOfText(std::string_view text) {
  // inet_pton needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  sockaddr_in v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    return ClientKey(reinterpret_cast<const sockaddr*>(&v4));
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    return ClientKey(reinterpret_cast<const sockaddr*>(&v6));
  }
  return std::nullopt;
}

// Null or another address family gives an empty string, where ClientKey gives "unknown".
std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address && address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address && address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

// Parsing and printing again makes spellings comparable as strings: "2001:DB8:0::1" becomes
// "2001:db8::1".
std::optional<std::string> CanonicalAddressText(std::string_view text) {
  const std::string copy(text);
  sockaddr_in v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    return AddressText(reinterpret_cast<const sockaddr*>(&v4));
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    return AddressText(reinterpret_cast<const sockaddr*>(&v6));
  }
  return std::nullopt;
}

}  // namespace ame::ranking
