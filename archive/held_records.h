#ifndef ZEFO_ARCHIVE_HELD_RECORDS_H
#define ZEFO_ARCHIVE_HELD_RECORDS_H

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "archive_record.h"
#include "sha256.h"

// What the archive holds of a record before an import stores it. Keys and
// contents are compared as the bytes the scale sent: two records that only
// differ in a byte no decoding shows still differ.
enum class Held : std::uint8_t {
  New,       // no record of its key (number, date, time)
  Known,     // a record of its key and content
  Conflict,  // records of its key, none with its content
};

// A record the archive holds: its key and its content digest.
struct ArchivedKey {
  std::int64_t number = 0;
  QByteArray date;
  QByteArray time;
  Sha256Digest digest{};
};

// For each record of the read, in its order, what the archive holds of it
// together with the read's earlier records. The archived keys may come in
// any order. Both sides are sorted by key and merged: a read arrives sorted
// already, and only records whose key recurs need their digest.
std::vector<Held> HeldRecords(const std::vector<ArchiveRecord>& read, std::vector<ArchivedKey> archived);

#endif
