// bcrypt.h takes its types from windows.h.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <cstdio>
#include <memory>
#include <vector>

#include "archive_command.h"
#include "checksum_line.h"
#include "cli_errors.h"

// FILE.sha256 as sha256sum writes it, through the system's own SHA-256.
namespace zefocli {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The SHA-256 of a file's bytes as 64 hexadecimal digits.
std::string Sha256Hex(const std::string& path) {
  const File source(std::fopen(path.c_str(), "rb"));
  if (!source) throw FailedError("cannot read " + path + " to make its checksum");
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    throw FailedError("the system offers no SHA-256 for the checksum of " + path);
  }
  unsigned char digest[32] = {};
  bool done = BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  std::vector<unsigned char> block(1 << 20);
  while (done) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), source.get());
    if (got == 0) break;
    done = BCRYPT_SUCCESS(::BCryptHashData(hash, block.data(), static_cast<ULONG>(got), 0));
  }
  done = done && std::ferror(source.get()) == 0 && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash != nullptr) ::BCryptDestroyHash(hash);
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) throw FailedError("cannot read " + path + " to make its checksum");
  std::string hex;
  for (const unsigned char byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

}  // namespace

std::string CsvChecksumLine(const std::string& path) { return ChecksumLine(Sha256Hex(path), NameOf(path)); }

}  // namespace zefocli
