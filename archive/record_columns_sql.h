#ifndef ZEFO_ARCHIVE_RECORD_COLUMNS_SQL_H
#define ZEFO_ARCHIVE_RECORD_COLUMNS_SQL_H

#include <string>

// The records table's columns after the scale, the position and the import,
// in the order the writers bind them (the table's own order).
inline constexpr const char* kRecordFieldColumns =
    "record_number, record_date, record_time, number, user_id, product_id, net, gross, tare, unit, decimals, "
    "stable, conflict, content_digest, link, record_date_bytes, record_time_bytes, user_id_bytes, product_id_bytes";
inline constexpr int kRecordColumnCount = 22;

// Rows to a statement: each statement's own cost (its start, its checks of
// the referenced rows' tables, the undo record of the pages it changes, its
// end) then counts little against its rows. 256 rows are 5632 values, within
// PostgreSQL's limit and that of SQLite since 3.32.
inline constexpr int kRecordRowsPerStatement = 256;

// The statement that inserts `rows` records: `insert` its first words
// ("INSERT", or SQLite's "INSERT OR FAIL"), `scale` and `import` the values
// in every row's places of its scale and import: "?" for a value of each
// row's own, or a name for one value bound once for all rows.
inline std::string InsertRecordsSql(int rows, const char* insert, const char* scale, const char* import) {
  std::string sql = insert;
  sql += " INTO records (scale_id, position, import_id, ";
  sql += kRecordFieldColumns;
  sql += ") VALUES ";
  for (int row = 0; row < rows; ++row) {
    sql += row > 0 ? ", (" : "(";
    sql += scale;
    sql += ", ?, ";
    sql += import;
    for (int value = 3; value < kRecordColumnCount; ++value) sql += ", ?";
    sql += ')';
  }
  return sql;
}

#endif
