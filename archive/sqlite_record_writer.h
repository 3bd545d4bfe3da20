#ifndef ZEFO_ARCHIVE_SQLITE_RECORD_WRITER_H
#define ZEFO_ARCHIVE_SQLITE_RECORD_WRITER_H

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "record_writer.h"

struct sqlite3;
struct sqlite3_stmt;

// Rows through SQLite's own interface on the connection Qt opened, several
// to a prepared statement, their values bound in place.
class SqliteRecordWriter final : public RecordWriter {
 public:
  SqliteRecordWriter(sqlite3* database, const RecordImport& import);

  void Add(const RecordRow& row) override;
  void Finish() override;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

  // A statement of `rows` records, the import's scale and import bound.
  Statement Prepare(int rows) const;
  // Stores the rows kept, through a statement of as many rows.
  void Insert(sqlite3_stmt* statement);
  [[noreturn]] void Fail(const char* what) const;

  sqlite3* database_;
  RecordImport import_;
  std::size_t rowsPerStatement_;
  Statement full_;
  std::vector<RecordRow> rows_;
  // The UTF-8 of each kept row's four texts where it is not their bytes,
  // bound in place until the row is stored.
  std::vector<std::array<std::string, 4>> texts_;
};

#endif
