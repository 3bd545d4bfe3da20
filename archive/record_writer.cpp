#include "record_writer.h"

#include "archive_database.h"
#include "qt_record_writer.h"
#include "sqlite_record_writer.h"

std::unique_ptr<RecordWriter> MakeRecordWriter(ArchiveDatabase& database, const RecordImport& import) {
  if (sqlite3* handle = database.SqliteHandle()) return std::make_unique<SqliteRecordWriter>(handle, import);
  return std::make_unique<QtRecordWriter>(database, import);
}
