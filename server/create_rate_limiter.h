// How often one client address may create records: a token bucket per address. Every
// install creates its record once, so a steady stream of creates from one address is a
// script filling the leaderboard. Addresses of one IPv6 /64 count as one client, since a
// single host usually holds a whole /64.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sockaddr;

namespace ame::ranking {

class CreateRateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // `per_minute` creates per address, at most `per_minute` of them at once; 0 allows all.
  // At most `max_addresses` are remembered; an address that has been quiet for a minute
  // is forgotten first, and while every slot is busy a new address is refused.
  explicit CreateRateLimiter(int per_minute, size_t max_addresses = 100000);

  // Takes one create from the address's allowance. When none is left, false, and
  // `retry_after_seconds` (when given) says when the next one will be.
  bool Allow(std::string_view client, Clock::time_point now, int* retry_after_seconds = nullptr);
  // Gives back what Allow took, for a create that made no record (a wrong key, a bad body).
  void Refund(std::string_view client);

  size_t addresses() const;

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point updated;
  };
  void Refill(Bucket& bucket, Clock::time_point now) const;
  void ForgetFullBuckets(Clock::time_point now);

  const double capacity_;
  const double per_second_;
  const size_t max_addresses_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// The key a client address is counted under: IPv4 as is (also when mapped into IPv6),
// IPv6 cut to its /64. `address` is the sockaddr of the peer.
std::string ClientKey(const ::sockaddr* address);
// The same key for an address written out ("192.0.2.7", "2001:db8::1"); nothing when
// the text is no address.
std::optional<std::string> ClientKeyOfText(std::string_view text);
// An address written out in full and in its one canonical form ("::1", "192.0.2.7").
std::string AddressText(const ::sockaddr* address);
std::optional<std::string> CanonicalAddressText(std::string_view text);

}  // namespace ame::ranking
