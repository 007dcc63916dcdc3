/*
 * Seals progress values and the save manifest into blobs and opens them again, and turns the
 * manifest into bytes and back. Each seal or open call first writes its associated data into the
 * shared buffer `ad_`, then goes through SealWithAd or OpenWithAd, so one Sealer must not be used
 * from two threads at once. To read a value, the manifest is opened and decoded first, because the
 * save id that Find returns is part of what Open needs. Nonces and save ids are drawn by the
 * caller beforehand and passed in.
 */
#include "platform/store/sealed_value.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace ame::store {

namespace {
constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The header gives these sizes as plain numbers; the build stops here if they ever differ from
// libsodium's.
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kSecretBytes);
static_assert(kNonce == kNonceBytes);
// In the type position of the associated data: no value type uses it.
constexpr char kManifestMark = static_cast<char>(0xff);

// Lowest byte first, whatever the machine's own order: 258 is written as 2, 1 and then six zeros.
void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutU64(std::vector<unsigned char>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A read past the end returns 0, leaves `at` where it was and clears `ok` for good, so a caller
// may do several reads and check once. `at` must never pass the end, or the subtraction in Get
// would wrap.
struct Reader {
  std::span<const unsigned char> bytes;
  std::size_t at = 0;
  bool ok = true;
  std::uint64_t Get(int size) {
    if (bytes.size() - at < static_cast<std::size_t>(size)) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    at += static_cast<std::size_t>(size);
    return v;
  }
};
}  // namespace

// The id is a hash of a fixed label keyed with the secret, so the same secret gives the same id in
// each session. Changing the label would leave manifests already stored under the old id unfound.
Sealer::Sealer(const Secret& secret) : secret_(secret) {
  static const char kLabel[] = "ame progress seal key id";
  crypto_generichash(key_id_.data(), key_id_.size(), reinterpret_cast<const unsigned char*>(kLabel),
                     sizeof kLabel - 1, secret_.data(), secret_.size());
}

Sealer::~Sealer() { sodium_memzero(secret_.data(), secret_.size()); }

// A 4-byte number takes 1 + 24 + 4 + 16 = 45 bytes.
std::size_t Sealer::SealedSize(std::size_t plain_size) { return 1 + kNonce + plain_size + kTag; }

void Sealer::DrawNonces(std::size_t count, std::vector<unsigned char>& nonces) {
  // One system call per save rather than one per value.
  nonces.resize(count * kNonce);
  if (!nonces.empty()) randombytes_buf(nonces.data(), nonces.size());
}

SaveId Sealer::DrawSaveId() {
  // 0 is what Find returns for a key that is not listed, so it cannot also name a save.
  SaveId id = 0;
  while (id == 0) randombytes_buf(&id, sizeof id);
  return id;
}

void Sealer::SealWithAd(std::uint8_t format, std::span<const unsigned char> plain, const unsigned char* nonce,
                        std::vector<unsigned char>& blob) {
  blob.resize(SealedSize(plain.size()));
  blob[0] = format;
  std::memcpy(blob.data() + 1, nonce, kNonce);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + 1 + kNonce, &written, plain.data(), plain.size(),
                                             reinterpret_cast<const unsigned char*>(ad_.data()), ad_.size(), nullptr,
                                             blob.data() + 1, secret_.data());
  blob.resize(1 + kNonce + written);
}

bool Sealer::OpenWithAd(std::uint8_t format, std::span<const unsigned char> blob, std::vector<unsigned char>& plain) {
  // The length check comes first: it keeps the subtractions below from wrapping. The shortest blob
  // that passes is 41 bytes, an empty value.
  if (blob.size() < 1 + kNonce + kTag || blob[0] != format) return false;
  const unsigned char* nonce = blob.data() + 1;
  const unsigned char* cipher = nonce + kNonce;
  std::size_t cipher_size = blob.size() - 1 - kNonce;
  plain.resize(cipher_size - kTag);
  unsigned long long opened = 0;
  // An empty value still needs a valid place to write nothing to.
  unsigned char none = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.empty() ? &none : plain.data(), &opened, nullptr, cipher,
                                                 cipher_size, reinterpret_cast<const unsigned char*>(ad_.data()),
                                                 ad_.size(), nonce, secret_.data()) != 0) {
    plain.clear();
    return false;
  }
  plain.resize(opened);
  return true;
}

// Fixed-length prefix, then the key: no two (type, save, key) triples give the same bytes.
void Sealer::Seal(std::string_view key, StoredType type, SaveId save, std::span<const unsigned char> plain,
                  const unsigned char* nonce, std::vector<unsigned char>& blob) {
  // For key "hp", type Int, this gives the bytes 2 and 1, eight bytes of save id, then "hp": 12 in
  // all. Open must build exactly the same bytes.
  ad_.clear();
  ad_.push_back(static_cast<char>(kSealFormat));
  ad_.push_back(static_cast<char>(type));
  PutU64(ad_, save);
  ad_.append(key);
  SealWithAd(kSealFormat, plain, nonce, blob);
}

bool Sealer::Open(std::string_view key, StoredType type, SaveId save, std::span<const unsigned char> blob,
                  std::vector<unsigned char>& plain) {
  ad_.clear();
  ad_.push_back(static_cast<char>(kSealFormat));
  ad_.push_back(static_cast<char>(type));
  PutU64(ad_, save);
  ad_.append(key);
  return OpenWithAd(kSealFormat, blob, plain);
}

bool Sealer::OpenKeyOnly(std::string_view key, StoredType type, std::span<const unsigned char> blob,
                         std::vector<unsigned char>& plain) {
  // No save id goes in here, so a format 1 value copied from an older file under the same key and
  // type still opens.
  ad_.clear();
  ad_.push_back(static_cast<char>(kSealFormatKeyOnly));
  ad_.push_back(static_cast<char>(type));
  ad_.append(key);
  return OpenWithAd(kSealFormatKeyOnly, blob, plain);
}

void Sealer::SealManifest(std::span<const unsigned char> plain, const unsigned char* nonce,
                          std::vector<unsigned char>& blob) {
  ad_.assign({static_cast<char>(kSealFormat), kManifestMark});
  SealWithAd(kSealFormat, plain, nonce, blob);
}

bool Sealer::OpenManifest(std::span<const unsigned char> blob, std::vector<unsigned char>& plain) {
  ad_.assign({static_cast<char>(kSealFormat), kManifestMark});
  return OpenWithAd(kSealFormat, blob, plain);
}

SaveId SaveManifest::Find(std::string_view key) const {
  auto it = std::lower_bound(rows.begin(), rows.end(), key,
                             [](const auto& row, std::string_view k) { return row.first < k; });
  return it != rows.end() && it->first == key ? it->second : 0;
}

void SaveManifest::Set(std::string_view key, SaveId save) {
  // Inserting at the lower bound keeps the rows sorted, which the binary search in Find relies on.
  auto it = std::lower_bound(rows.begin(), rows.end(), key,
                             [](const auto& row, std::string_view k) { return row.first < k; });
  if (it != rows.end() && it->first == key)
    it->second = save;
  else
    rows.emplace(it, std::string(key), save);
}

// Layout: last save id (8 bytes), row count (4), then for each row the key length (4), the key and
// its save id (8). One row with key "hp" makes 8 + 4 + 4 + 2 + 8 = 26 bytes.
std::vector<unsigned char> SaveManifest::Encode() const {
  std::vector<unsigned char> out;
  PutU64(out, last);
  PutU32(out, static_cast<std::uint32_t>(rows.size()));
  for (const auto& [key, save] : rows) {
    PutU32(out, static_cast<std::uint32_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    PutU64(out, save);
  }
  return out;
}

bool SaveManifest::Decode(std::span<const unsigned char> bytes, SaveManifest* out) {
  Reader in{bytes};
  SaveManifest m;
  m.last = in.Get(8);
  const std::uint64_t count = in.Get(4);
  for (std::uint64_t i = 0; in.ok && i < count; ++i) {
    const std::uint64_t size = in.Get(4);
    // Compared with the bytes left rather than by adding to `at`, so a huge length cannot
    // overflow.
    if (!in.ok || bytes.size() - in.at < size) return false;
    std::string key(reinterpret_cast<const char*>(bytes.data() + in.at), static_cast<std::size_t>(size));
    in.at += static_cast<std::size_t>(size);
    const SaveId save = in.Get(8);
    // Keys must strictly rise, which rejects duplicates as well as rows out of order.
    if (!m.rows.empty() && !(m.rows.back().first < key)) return false;
    m.rows.emplace_back(std::move(key), save);
  }
  // Bytes left over after the last row also fail. `*out` is assigned only after this check, so a
  // failed decode leaves it as it was.
  if (!in.ok || in.at != bytes.size()) return false;
  *out = std::move(m);
  return true;
}

}  // namespace ame::store
