// Sealing of stored values: XChaCha20-Poly1305 under the install's secret, a fresh random
// nonce per write. Bound in as associated data: the key name, the value's type and the id
// of the save that wrote it, so that a value edited, moved to another key, relabelled with
// another type or copied from another save fails to open. The save's manifest (which save
// wrote each key's current row) is sealed the same way.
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
inline constexpr std::size_t kKeyIdBytes = 16;
// Format 1 bound key and type only (files from before saves were sealed as a whole).
inline constexpr std::uint8_t kSealFormatKeyOnly = 1;
inline constexpr std::uint8_t kSealFormat = 2;

using Secret = std::array<unsigned char, kSecretBytes>;
// Names a secret without revealing it: the manifest row sealed under it is found by this.
using KeyId = std::array<unsigned char, kKeyIdBytes>;
// Drawn at random for every commit; never 0.
using SaveId = std::uint64_t;

// The type as written in the table's type column (and bound into the seal).
enum class StoredType : std::uint8_t { Int = 1, Float = 2, Text = 3 };

class Sealer {
 public:
  explicit Sealer(const Secret& secret);
  ~Sealer();
  Sealer(const Sealer&) = delete;
  Sealer& operator=(const Sealer&) = delete;

  // Fills `blob` (reused between calls to spare allocations on the save path) under
  // `nonce` (kNonceBytes of fresh randomness, drawn by the caller for a whole save at once).
  void Seal(std::string_view key, StoredType type, SaveId save, std::span<const unsigned char> plain,
            const unsigned char* nonce, std::vector<unsigned char>& blob);
  // False when the blob does not open under this secret, key, type and save.
  bool Open(std::string_view key, StoredType type, SaveId save, std::span<const unsigned char> blob,
            std::vector<unsigned char>& plain);
  // A value written in format 1.
  bool OpenKeyOnly(std::string_view key, StoredType type, std::span<const unsigned char> blob,
                   std::vector<unsigned char>& plain);

  void SealManifest(std::span<const unsigned char> plain, const unsigned char* nonce, std::vector<unsigned char>& blob);
  bool OpenManifest(std::span<const unsigned char> blob, std::vector<unsigned char>& plain);

  const KeyId& key_id() const { return key_id_; }

  static std::size_t SealedSize(std::size_t plain_size);
  // Fills `nonces` with `count` fresh nonces in one draw from the system's generator.
  static void DrawNonces(std::size_t count, std::vector<unsigned char>& nonces);
  static SaveId DrawSaveId();

 private:
  void SealWithAd(std::uint8_t format, std::span<const unsigned char> plain, const unsigned char* nonce,
                  std::vector<unsigned char>& blob);
  bool OpenWithAd(std::uint8_t format, std::span<const unsigned char> blob, std::vector<unsigned char>& plain);

  Secret secret_;
  KeyId key_id_;
  std::string ad_;
};

// Which save wrote each key's current row, as sealed in the manifest of the last save.
struct SaveManifest {
  SaveId last = 0;  // the save that wrote this manifest
  std::vector<std::pair<std::string, SaveId>> rows;  // sorted by key, no duplicates

  // The save that wrote `key`'s row, or 0 when the last save does not list the key.
  SaveId Find(std::string_view key) const;
  void Set(std::string_view key, SaveId save);
  std::vector<unsigned char> Encode() const;
  static bool Decode(std::span<const unsigned char> bytes, SaveManifest* out);
};

}  // namespace ame::store
