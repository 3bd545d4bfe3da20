#ifndef ZEFO_ARCHIVE_SQLITE_RECORD_WRITER_H
#define ZEFO_ARCHIVE_SQLITE_RECORD_WRITER_H

#include <array>
#include <string>

#include "record_writer.h"

struct sqlite3;
struct sqlite3_stmt;

// Rows through SQLite's own interface on the connection Qt opened: one
// prepared statement, its values bound in place for each row.
class SqliteRecordWriter final : public RecordWriter {
 public:
  explicit SqliteRecordWriter(sqlite3* database);
  ~SqliteRecordWriter() override;
  SqliteRecordWriter(const SqliteRecordWriter&) = delete;
  SqliteRecordWriter& operator=(const SqliteRecordWriter&) = delete;

  void Add(const RecordRow& row) override;
  void Finish() override {}

 private:
  [[noreturn]] void Fail(const char* what) const;

  sqlite3* database_;
  sqlite3_stmt* insert_ = nullptr;
  // The UTF-8 of the row's four texts, bound in place until the next row.
  std::array<std::string, 4> texts_;
};

#endif
