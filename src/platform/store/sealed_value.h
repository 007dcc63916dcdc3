// Sealing of one stored value: XChaCha20-Poly1305 under the install's secret, a fresh
// random nonce per write, the key name and the value's type bound in as associated data,
// so that a value edited, moved to another key or relabelled with another type fails to open.
//
// Blob layout: [format byte][24-byte nonce][ciphertext + 16-byte tag].
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ame::store {

inline constexpr std::size_t kSecretBytes = 32;
inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::uint8_t kSealFormat = 1;

using Secret = std::array<unsigned char, kSecretBytes>;

// The type as written in the table's type column (and bound into the seal).
enum class StoredType : std::uint8_t { Int = 1, Float = 2, Text = 3 };

class Sealer {
 public:
  explicit Sealer(const Secret& secret) : secret_(secret) {}
  ~Sealer();
  Sealer(const Sealer&) = delete;
  Sealer& operator=(const Sealer&) = delete;

  // Fills `blob` (reused between calls to spare allocations on the save path) under
  // `nonce` (kNonceBytes of fresh randomness, drawn by the caller for a whole save at once).
  void Seal(std::string_view key, StoredType type, std::span<const unsigned char> plain, const unsigned char* nonce,
            std::vector<unsigned char>& blob);
  // False when the blob does not open under this secret, key and type.
  bool Open(std::string_view key, StoredType type, std::span<const unsigned char> blob,
            std::vector<unsigned char>& plain);

  static std::size_t SealedSize(std::size_t plain_size);
  // Fills `nonces` with `count` fresh nonces in one draw from the system's generator.
  static void DrawNonces(std::size_t count, std::vector<unsigned char>& nonces);

 private:
  void BuildAd(std::string_view key, StoredType type);

  Secret secret_;
  std::string ad_;
};

}  // namespace ame::store
