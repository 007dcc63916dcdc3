/*
 * Turns one value into a self-contained blob and back. A caller draws nonces for a batch, then
 * hands Seal a different one per value; the blob carries it, so Open needs no nonce argument. Both
 * rebuild the associated data in the shared ad_ buffer, so one Sealer must not run on two threads
 * at once.
 */
#include "platform/store/sealed_value.h"

#include <sodium.h>

#include <cstring>

namespace ame::store {

namespace {
constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kSecretBytes);
static_assert(kNonce == kNonceBytes);
}  // namespace

// sodium_memzero is not optimised away, as a plain memset before destruction could be.
Sealer::~Sealer() { sodium_memzero(secret_.data(), secret_.size()); }

// A 4-byte number takes 1 + 24 + 4 + 16 = 45 bytes.
std::size_t Sealer::SealedSize(std::size_t plain_size) { return 1 + kNonce + plain_size + kTag; }

void Sealer::BuildAd(std::string_view key, StoredType type) {
  // Fixed-length prefix, then the key: no two (type, key) pairs give the same bytes.
  ad_.clear();
  ad_.push_back(static_cast<char>(kSealFormat));
  ad_.push_back(static_cast<char>(type));
  ad_.append(key);
}

void Sealer::DrawNonces(std::size_t count, std::vector<unsigned char>& nonces) {
  // One system call per save rather than one per value.
  nonces.resize(count * kNonce);
  randombytes_buf(nonces.data(), nonces.size());
}

void Sealer::Seal(std::string_view key, StoredType type, std::span<const unsigned char> plain,
                  const unsigned char* nonce, std::vector<unsigned char>& blob) {
  BuildAd(key, type);
  blob.resize(SealedSize(plain.size()));
  blob[0] = kSealFormat;
  std::memcpy(blob.data() + 1, nonce, kNonce);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + 1 + kNonce, &written, plain.data(), plain.size(),
                                             reinterpret_cast<const unsigned char*>(ad_.data()), ad_.size(), nullptr,
                                             blob.data() + 1, secret_.data());
  // written counts the ciphertext and its tag.
  blob.resize(1 + kNonce + written);
}

bool Sealer::Open(std::string_view key, StoredType type, std::span<const unsigned char> blob,
                  std::vector<unsigned char>& plain) {
  // The 41-byte minimum, which is a sealed empty value, keeps the size subtractions below from
  // wrapping around.
  if (blob.size() < 1 + kNonce + kTag || blob[0] != kSealFormat) return false;
  BuildAd(key, type);
  const unsigned char* nonce = blob.data() + 1;
  const unsigned char* cipher = nonce + kNonce;
  // For a 45-byte blob this is 20, leaving 4 bytes of plaintext.
  std::size_t cipher_size = blob.size() - 1 - kNonce;
  plain.resize(cipher_size - kTag);
  unsigned long long opened = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &opened, nullptr, cipher, cipher_size,
                                                 reinterpret_cast<const unsigned char*>(ad_.data()), ad_.size(), nonce,
                                                 secret_.data()) != 0) {
    // plain was already resized for the result, so a failed open empties it.
    plain.clear();
    return false;
  }
  plain.resize(opened);
  return true;
}

}  // namespace ame::store
