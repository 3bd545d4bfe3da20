#include "sqlite_record_writer.h"

#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <string>

#include "archive_settings.h"
#include "archived_text.h"
#include "record_columns_sql.h"

namespace {

// A text's two columns (ArchivedTextColumns), the text as UTF-8, the
// database's own encoding, so that SQLite stores it as it is. Most texts
// are ASCII: the record's own bytes are bound, without a copy. An empty
// field is an empty text, never NULL.
struct TextPlaces {
  int text;
  int bytes;
};

void BindText(sqlite3_stmt* statement, const TextPlaces& places, std::string& scratch, const QByteArray& bytes,
              ScaleTextDecoder& decoder, int results[2]) {
  const ArchivedTextColumns columns = ArchivedTextColumnsOf(bytes, decoder, scratch);
  results[0] = sqlite3_bind_text(statement, places.text, columns.text.empty() ? "" : columns.text.data(),
                                 static_cast<int>(columns.text.size()), SQLITE_STATIC);
  results[1] = columns.keepBytes ? sqlite3_bind_blob(statement, places.bytes, bytes.constData(),
                                                     static_cast<int>(bytes.size()), SQLITE_STATIC)
                                 : sqlite3_bind_null(statement, places.bytes);
}

int BindDigest(sqlite3_stmt* statement, int place, const Sha256Digest& digest) {
  return sqlite3_bind_blob(statement, place, digest.data(), static_cast<int>(digest.size()), SQLITE_STATIC);
}

// The values the rows of an import share, their scale and their import,
// are named, the same two values in every row, bound once for all rows.
// Named rather than numbered: SQLite looks each numbered value up in a list
// of all of them, which made preparing a statement of 256 rows 20 times
// slower. In the table's own column order: another order costs a copy of
// every row's values. The first row numbers them 1 and 3; the rows' own
// values take the other numbers in order.
constexpr int kScalePlace = 1;
constexpr int kImportPlace = 3;
constexpr int kOwnValuesPerRow = kRecordColumnCount - 2;

// SQLite takes the connection's lock in every call; held here around a
// statement's many calls, each of them takes it again at little cost.
class HeldConnection {
 public:
  explicit HeldConnection(sqlite3* database) : lock_(sqlite3_db_mutex(database)) { sqlite3_mutex_enter(lock_); }
  ~HeldConnection() { sqlite3_mutex_leave(lock_); }
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;

 private:
  sqlite3_mutex* lock_;
};

// Older SQLite takes fewer values to a statement.
int RowsPerStatement(sqlite3* database) {
  return std::clamp(sqlite3_limit(database, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / kRecordColumnCount, 1,
                    kRecordRowsPerStatement);
}

}  // namespace

void SqliteRecordWriter::Finalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqliteRecordWriter::SqliteRecordWriter(sqlite3* database, const RecordImport& import)
    : database_(database),
      import_(import),
      rowsPerStatement_(static_cast<std::size_t>(RowsPerStatement(database))),
      full_(Prepare(static_cast<int>(rowsPerStatement_))),
      texts_(rowsPerStatement_) {
  rows_.reserve(rowsPerStatement_);
}

SqliteRecordWriter::Statement SqliteRecordWriter::Prepare(int rows) const {
  // A refused row stops the statement where it is instead of undoing its
  // earlier rows: the import then rolls back as a whole anyway, and SQLite
  // keeps no undo record of the pages each statement touches.
  const std::string sql = InsertRecordsSql(rows, "INSERT OR FAIL", ":scale", ":import");
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database_, sql.c_str(), static_cast<int>(sql.size() + 1), &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    Fail("refused the statement that stores records");
  }
  Statement prepared(statement);
  // Bound values stay from one use of a statement to the next.
  if (sqlite3_bind_parameter_index(statement, ":scale") != kScalePlace ||
      sqlite3_bind_parameter_index(statement, ":import") != kImportPlace ||
      sqlite3_bind_int64(statement, kScalePlace, import_.scaleId) != SQLITE_OK ||
      sqlite3_bind_int64(statement, kImportPlace, import_.importId) != SQLITE_OK) {
    Fail("refused the import's scale or number");
  }
  return prepared;
}

void SqliteRecordWriter::Add(const RecordRow& row) {
  rows_.push_back(row);
  if (rows_.size() == rowsPerStatement_) Insert(full_.get());
}

void SqliteRecordWriter::Finish() {
  if (rows_.empty()) return;
  const Statement rest = Prepare(static_cast<int>(rows_.size()));
  Insert(rest.get());
}

void SqliteRecordWriter::Insert(sqlite3_stmt* statement) {
  const HeldConnection held(database_);
  int place = 0;
  const auto next = [&place] {
    ++place;
    while (place == kScalePlace || place == kImportPlace) ++place;
    return place;
  };
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const RecordRow& row = rows_[i];
    const ArchiveRecord& record = *row.record;
    std::array<std::string, 4>& texts = texts_[i];
    // The places of the texts' columns, in the table's order.
    const int position = next();
    const int recordNumber = next();
    const int date = next();
    const int time = next();
    const int number = next();
    const int userId = next();
    const int productId = next();
    int results[kOwnValuesPerRow] = {
        sqlite3_bind_int64(statement, position, row.position),
        sqlite3_bind_int64(statement, recordNumber, record.recordNumber),
        sqlite3_bind_int(statement, number, record.number),
        sqlite3_bind_double(statement, next(), record.net),
        sqlite3_bind_double(statement, next(), record.gross),
        sqlite3_bind_double(statement, next(), record.tare),
        sqlite3_bind_int(statement, next(), record.unit),
        sqlite3_bind_int(statement, next(), record.decimals),
        sqlite3_bind_int(statement, next(), record.stable ? 1 : 0),
        sqlite3_bind_int(statement, next(), row.conflict ? 1 : 0),
        BindDigest(statement, next(), row.contentDigest),
        BindDigest(statement, next(), row.link),
    };
    constexpr int kTextResults = 12;
    BindText(statement, {date, next()}, texts[0], record.date, *import_.decoder, results + kTextResults);
    BindText(statement, {time, next()}, texts[1], record.time, *import_.decoder, results + kTextResults + 2);
    BindText(statement, {userId, next()}, texts[2], record.userId, *import_.decoder, results + kTextResults + 4);
    BindText(statement, {productId, next()}, texts[3], record.productId, *import_.decoder, results + kTextResults + 6);
    static_assert(kTextResults + 8 == kOwnValuesPerRow);
    for (const int result : results) {
      if (result != SQLITE_OK) Fail("refused a record's value");
    }
  }
  const int stepped = sqlite3_step(statement);
  sqlite3_reset(statement);
  rows_.clear();
  if (stepped != SQLITE_DONE) Fail("refused a record");
}

void SqliteRecordWriter::Fail(const char* what) const {
  throw ArchiveError(std::string("the archive ") + what + ": " + sqlite3_errmsg(database_));
}
