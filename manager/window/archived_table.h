// One scale's archived records as a record table, built away from the
// window: the same columns a read of that scale gives, and one more that
// marks the records kept beside an earlier one of the same key (conflicts).
#ifndef ZEFO_MANAGER_ARCHIVED_TABLE_H
#define ZEFO_MANAGER_ARCHIVED_TABLE_H

#include <QLocale>
#include <QString>
#include <atomic>
#include <string>

#include "archive_queries.h"
#include "record_reading.h"
#include "record_table.h"

class ArchiveDatabase;

// The texts of the language in use, taken on the window's thread.
struct ArchivedTableTexts {
  ColumnTitles titles;
  StabilityTexts stability;
  QString conflictTitle;     // the conflict column's name
  std::string conflictMark;  // its cell in a conflicting record; empty in the others
  std::string encoding;      // what the records' texts read as (ScaleTextDecoder)
};

struct ArchivedTable {
  RecordTable table;         // active, unfiltered, in archive order
  qlonglong conflicts = 0;   // rows marked
  qlonglong unreadable = 0;  // records whose cells the table could not take
  std::string lastError;     // why the last of those failed
};

// Fills `out` with the scale's archived records. Returns false, with `out`
// incomplete, once `stop` is set; throws ArchiveError when the archive
// fails or its listing header gives no columns for records.
bool LoadArchivedTable(ArchiveDatabase& database, const ArchivedScale& scale, const ArchivedTableTexts& texts,
                       const QLocale& locale, const std::atomic<bool>& stop, ArchivedTable& out);

#endif
