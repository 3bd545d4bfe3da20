#ifndef ZEFO_ARCHIVE_SHA256_H
#define ZEFO_ARCHIVE_SHA256_H

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

// A SHA-256 digest, its 32 bytes kept in place: a million of them cost no
// allocation.
using Sha256Digest = std::array<std::uint8_t, 32>;

// The digest's 64 lower-case hex digits.
using Sha256Hex = std::array<char, 64>;
Sha256Hex HexDigitsOf(const Sha256Digest& digest);
QByteArray HexOf(const Sha256Digest& digest);
// The digest as the database's 32-byte value; an empty or shorter value
// (one changed by hand) gives a digest that no computed one equals.
Sha256Digest DigestOf(QByteArrayView bytes);
QByteArray BytesOf(const Sha256Digest& digest);

// SHA-256 through OpenSSL's libcrypto, which uses the processor's vector
// instructions: twice as fast as Qt's portable code on the short texts of the
// chain. One object serves one thread.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(QByteArrayView bytes);
  // The digest of everything added since the last Finish; starts anew.
  Sha256Digest Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The digest of the parts one after another.
Sha256Digest Sha256Of(std::initializer_list<QByteArrayView> parts);

#endif
