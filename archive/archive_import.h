#ifndef ZEFO_ARCHIVE_ARCHIVE_IMPORT_H
#define ZEFO_ARCHIVE_ARCHIVE_IMPORT_H

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_record.h"

class ArchiveDatabase;

// One read that ended well, to be archived.
struct ReadToArchive {
  ScaleIdentity scale;
  QString station;                     // the computer that read it
  QString columnHeader;                // the listing's column header line, as received
  std::vector<ArchiveRecord> records;  // in archive order: oldest first, as the table shows them
  std::string encoding = "auto";       // what the records' texts read as (ScaleTextDecoder), for the text columns
};

struct ImportCounts {
  std::int64_t added = 0;        // records the archive did not hold
  std::int64_t known = 0;        // records it held already, same key and content
  std::int64_t conflicting = 0;  // same key (number, date, time) as an archived record, other content: kept beside it
};

// Archives the read in one transaction: all of it or, on failure, nothing.
// A record is keyed by its scale, number, date and time; one already held
// is not stored again, one with a known key and new content is stored
// beside the first and flagged as a conflict. Each stored record extends
// its scale's chain. Imports of the same scale by several processes at once
// take turns. Throws ArchiveError (and UnknownEncoding for an encoding
// this system cannot convert).
ImportCounts ArchiveRead(ArchiveDatabase& database, const ReadToArchive& read);

// This computer's name, as the station of its imports.
QString ThisStation();

#endif
