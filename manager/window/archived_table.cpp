#include "archived_table.h"

#include <QByteArray>
#include <stdexcept>

#include "archive_database.h"

bool LoadArchivedTable(ArchiveDatabase& database, const ArchivedScale& scale, const ArchivedTableTexts& texts,
                       const QLocale& locale, const std::atomic<bool>& stop, ArchivedTable& out) {
  std::vector<ColumnDef> columns = BuildColumns(scale.columnHeader, texts.titles);
  if (static_cast<int>(columns.size()) < kRecordPositions) {
    throw ArchiveError("the archived listing header of " + scale.identity.type.toStdString() + " " +
                       std::to_string(scale.identity.serialNumber) + " gives no columns for its records");
  }
  columns.push_back({texts.conflictTitle, ColumnType::Text16});
  out.table.DefineColumns(std::move(columns));
  out.table.Activate();
  out.table.Reserve(static_cast<std::size_t>(scale.recordCount > 0 ? scale.recordCount : 0));
  // The archive keeps the texts' bytes as the scale sent them, as the
  // library hands them over; they are read as a read's are.
  ScaleTextDecoder decoder(texts.encoding);
  const std::optional<CellValue> conflictCell = CellValue::Text(texts.conflictMark);
  VisitArchivedRecords(database, scale.id, [&](const StoredRecord& stored) {
    if (stop.load(std::memory_order_relaxed)) return false;
    const ArchiveRecord& record = stored.record;
    const AlibiRecord library = AlibiRecordOf(record);
    try {
      AppendRecord(out.table, library, texts.stability, locale, decoder, stored.conflict ? conflictCell : std::nullopt);
      if (stored.conflict) ++out.conflicts;
    } catch (const std::invalid_argument& error) {
      ++out.unreadable;
      out.lastError = error.what();
    }
    return true;
  });
  return !stop.load();
}
