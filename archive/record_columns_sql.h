#ifndef ZEFO_ARCHIVE_RECORD_COLUMNS_SQL_H
#define ZEFO_ARCHIVE_RECORD_COLUMNS_SQL_H

#include <string>

// The records table's columns after the scale, the position and the import,
// in the order the writers bind them.
inline constexpr const char* kRecordFieldColumns =
    "record_number, record_date, record_time, number, user_id, product_id, net, gross, tare, unit, decimals, "
    "stable, conflict, content_digest, link";
inline constexpr const char* kRecordValuesPlaces = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr int kRecordColumnCount = 18;

// Rows to a statement: each statement's own cost (its start, its checks of
// the referenced rows' tables, the undo record of the pages it changes, its
// end) then counts little against its rows. 256 rows are 4608 values, within
// PostgreSQL's limit and that of SQLite since 3.32.
inline constexpr int kRecordRowsPerStatement = 256;

// The statement that inserts `rows` records, every value of every row its
// own.
inline std::string InsertRecordsSql(int rows) {
  std::string sql = "INSERT INTO records (scale_id, position, import_id, ";
  sql += kRecordFieldColumns;
  sql += ") VALUES ";
  for (int row = 0; row < rows; ++row) {
    if (row > 0) sql += ", ";
    sql += kRecordValuesPlaces;
  }
  return sql;
}

#endif
