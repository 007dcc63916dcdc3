// How often one client address may create records: a token bucket per address. Every
// install creates its record once, so a steady stream of creates from one address is a
// script filling the leaderboard. Addresses of one IPv6 /64 count as one client, since a
// single host usually holds a whole /64.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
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

}  // namespace ame::ranking
