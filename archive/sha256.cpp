#include "sha256.h"

// OpenSSL's own SHA-256 functions rather than its EVP layer: they run the
// same vector code, without the EVP layer's start and end for every digest,
// a fifth of the time of the chain's short texts. OpenSSL 3 marks them as
// old but keeps them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <algorithm>

#include "archive_settings.h"

Sha256Hex HexDigitsOf(const Sha256Digest& digest) {
  // Both digits of a byte in one look-up: the chain takes the hex digits of
  // every link it makes.
  static constexpr auto kPairs = [] {
    constexpr char kDigits[] = "0123456789abcdef";
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t byte = 0; byte < pairs.size(); ++byte) pairs[byte] = {kDigits[byte >> 4], kDigits[byte & 0x0f]};
    return pairs;
  }();
  Sha256Hex hex;
  auto out = hex.begin();
  for (const std::uint8_t byte : digest) out = std::copy(kPairs[byte].begin(), kPairs[byte].end(), out);
  return hex;
}

QByteArray HexOf(const Sha256Digest& digest) {
  const Sha256Hex hex = HexDigitsOf(digest);
  return QByteArray(hex.data(), static_cast<qsizetype>(hex.size()));
}

Sha256Digest DigestOf(QByteArrayView bytes) {
  Sha256Digest digest{};
  if (bytes.size() == static_cast<qsizetype>(digest.size())) std::copy(bytes.begin(), bytes.end(), digest.begin());
  return digest;
}

QByteArray BytesOf(const Sha256Digest& digest) {
  return QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(digest.size()));
}

struct Sha256::Context {
  SHA256_CTX state;
};

namespace {

void StartDigest(SHA256_CTX& state) {
  if (SHA256_Init(&state) != 1) throw ArchiveError("OpenSSL cannot start a SHA-256");
}

void AddToDigest(SHA256_CTX& state, QByteArrayView bytes) {
  if (SHA256_Update(&state, bytes.data(), static_cast<std::size_t>(bytes.size())) != 1) {
    throw ArchiveError("OpenSSL failed a SHA-256");
  }
}

Sha256Digest FinishDigest(SHA256_CTX& state) {
  Sha256Digest digest{};
  if (SHA256_Final(digest.data(), &state) != 1) throw ArchiveError("OpenSSL failed a SHA-256");
  return digest;
}

}  // namespace

Sha256::Sha256() : context_(std::make_unique<Context>()) { StartDigest(context_->state); }

Sha256::~Sha256() = default;

void Sha256::Add(QByteArrayView bytes) { AddToDigest(context_->state, bytes); }

Sha256Digest Sha256::Finish() {
  const Sha256Digest digest = FinishDigest(context_->state);
  StartDigest(context_->state);
  return digest;
}

Sha256Digest Sha256Of(std::initializer_list<QByteArrayView> parts) {
  SHA256_CTX state;
  StartDigest(state);
  for (const QByteArrayView part : parts) AddToDigest(state, part);
  return FinishDigest(state);
}
