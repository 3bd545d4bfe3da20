#ifndef ZEFO_ARCHIVE_RECORD_WRITER_H
#define ZEFO_ARCHIVE_RECORD_WRITER_H

#include <QByteArray>
#include <memory>

#include "archive_record.h"
#include "sha256.h"

class ArchiveDatabase;
class ScaleTextDecoder;

// The import whose new records a writer stores, all of one scale, and what
// their texts read as (ArchivedTextColumns).
struct RecordImport {
  qlonglong scaleId = 0;
  qlonglong importId = 0;
  ScaleTextDecoder* decoder = nullptr;
};

// One row of the records table, as an import stores it.
struct RecordRow {
  qlonglong position = 0;
  const ArchiveRecord* record = nullptr;
  bool conflict = false;
  Sha256Digest contentDigest{};
  Sha256Digest link{};
};

// Stores an import's new records, in the order added, inside the import's
// transaction. ArchiveError when the database refuses a row.
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // May keep the row until Finish; the record must outlive that.
  virtual void Add(const RecordRow& row) = 0;
  // Stores the rows still kept.
  virtual void Finish() = 0;
};

// SQLite through its own interface, where a million rows through Qt's value
// binding cost several times what SQLite itself needs; PostgreSQL through
// Qt SQL, several rows to a statement.
std::unique_ptr<RecordWriter> MakeRecordWriter(ArchiveDatabase& database, const RecordImport& import);

#endif
