#include "sha256.h"

#include <openssl/evp.h>

#include <algorithm>

#include "archive_settings.h"

namespace {

// The algorithm looked up once: fetching it for every digest would cost as
// much as the digest of a short text.
const EVP_MD* Algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (algorithm == nullptr) throw ArchiveError("OpenSSL offers no SHA-256");
  return algorithm;
}

}  // namespace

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
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> evp{EVP_MD_CTX_new()};
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  if (!context_->evp || EVP_DigestInit_ex2(context_->evp.get(), Algorithm(), nullptr) != 1) {
    throw ArchiveError("OpenSSL cannot start a SHA-256");
  }
}

Sha256::~Sha256() = default;

void Sha256::Add(QByteArrayView bytes) {
  if (EVP_DigestUpdate(context_->evp.get(), bytes.data(), static_cast<std::size_t>(bytes.size())) != 1) {
    throw ArchiveError("OpenSSL failed a SHA-256");
  }
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  if (EVP_DigestFinal_ex(context_->evp.get(), digest.data(), nullptr) != 1 ||
      EVP_DigestInit_ex2(context_->evp.get(), Algorithm(), nullptr) != 1) {
    throw ArchiveError("OpenSSL failed a SHA-256");
  }
  return digest;
}

Sha256Digest Sha256Of(std::initializer_list<QByteArrayView> parts) {
  thread_local Sha256 hash;
  for (const QByteArrayView part : parts) hash.Add(part);
  return hash.Finish();
}
