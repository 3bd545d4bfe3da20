#ifndef ZEFO_ARCHIVE_RECORD_CHAIN_H
#define ZEFO_ARCHIVE_RECORD_CHAIN_H

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

#include "archive_record.h"
#include "sha256.h"

// The tamper evidence of the archive: each scale's records form a chain in
// archive order, every link the SHA-256 of the previous link's hex digits,
// a line feed and the record's canonical text. Changing, removing or reordering a record breaks
// every link from it on.

// Every field in a fixed order, '|' between them, texts with '\' and '|'
// escaped so that no two records share a text; masses in the shortest form
// that reads back as the same float.
QByteArray CanonicalText(const ArchiveRecord& record);

// The canonical texts of many records one after another, in one buffer, the
// digits of each mass kept for the next record: a tare, and often a gross,
// repeats from one weighing to the next, and its digits cost more than
// their copy.
class CanonicalTextWriter {
 public:
  // The record's text, valid until the next call.
  const QByteArray& TextOf(const ArchiveRecord& record);

  // A mass's shortest digits, and the float's bits they were written for.
  struct MassDigits {
    std::uint32_t bits = 0;
    std::uint8_t size = 0;
    std::array<char, 32> digits{};
  };

 private:
  QByteArray text_;
  // Net, gross and tare of the last record; none written yet.
  std::array<std::optional<MassDigits>, 3> lastMasses_;
};

// The link before a scale's first record: the scale's identity hashed, so
// that records moved to another scale break the chain too.
Sha256Digest ChainStart(const ScaleIdentity& scale);

Sha256Digest NextLink(const Sha256Digest& previousLink, const QByteArray& canonicalText);

// The SHA-256 of the canonical text alone: what tells two records of the
// same key apart.
Sha256Digest ContentDigest(const QByteArray& canonicalText);

#endif
