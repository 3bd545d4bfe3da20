#ifndef ZEFO_ARCHIVE_ARCHIVE_QUERIES_H
#define ZEFO_ARCHIVE_ARCHIVE_QUERIES_H

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "archive_record.h"
#include "sha256.h"

class ArchiveDatabase;

// A scale the archive holds records of.
struct ArchivedScale {
  qlonglong id = 0;
  ScaleIdentity identity;
  qlonglong recordCount = 0;  // as the scale's row says: what the chain should end at
  Sha256Digest lastLink{};    // as the scale's row says
  qlonglong conflicts = 0;
  qlonglong imports = 0;
  QString lastImport;    // when, UTC, ISO 8601
  QString columnHeader;  // of the last import's listing
};

// A record as archived, with its place in the scale's chain.
struct StoredRecord {
  qlonglong position = 0;
  ArchiveRecord record;
  bool conflict = false;
  Sha256Digest link{};
};

// Every scale, ordered by type and serial number.
std::vector<ArchivedScale> ArchivedScales(ArchiveDatabase& database);

// The scales of that serial number (more than one when types share it).
std::vector<ArchivedScale> ScalesWithSerial(ArchiveDatabase& database, qlonglong serialNumber);

// The scale's records in archive order.
std::vector<StoredRecord> ArchivedRecords(ArchiveDatabase& database, qlonglong scaleId);

// The same records one at a time, without holding them all: `visit` returns
// false to stop early.
void VisitArchivedRecords(ArchiveDatabase& database, qlonglong scaleId,
                          const std::function<bool(const StoredRecord&)>& visit);

#endif
