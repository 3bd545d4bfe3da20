#include "sqlite_record_writer.h"

#include <sqlite3.h>

#include <QString>
#include <string>

#include "archive_settings.h"
#include "record_columns_sql.h"

namespace {

// The text as UTF-8, the database's own encoding, so that SQLite stores the
// bytes as they are instead of converting every field. Most texts are
// ASCII: their bytes are taken straight from the UTF-16.
void Utf8Into(std::string& out, QStringView text) {
  out.resize(static_cast<std::size_t>(text.size()));
  char* byte = out.data();
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) {
      const QByteArray utf8 = text.toUtf8();
      out.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
      return;
    }
    *byte++ = static_cast<char>(c.unicode());
  }
}

// An empty field is an empty text, never NULL: the data of an empty
// std::string is never null.
int BindText(sqlite3_stmt* statement, int place, std::string& buffer, const QString& text) {
  Utf8Into(buffer, text);
  return sqlite3_bind_text(statement, place, buffer.data(), static_cast<int>(buffer.size()), SQLITE_STATIC);
}

int BindDigest(sqlite3_stmt* statement, int place, const Sha256Digest& digest) {
  return sqlite3_bind_blob(statement, place, digest.data(), static_cast<int>(digest.size()), SQLITE_STATIC);
}

}  // namespace

SqliteRecordWriter::SqliteRecordWriter(sqlite3* database) : database_(database) {
  const std::string sql = std::string(kInsertRecordsPrefix) + kRecordValuesPlaces;
  if (sqlite3_prepare_v2(database_, sql.c_str(), static_cast<int>(sql.size() + 1), &insert_, nullptr) != SQLITE_OK) {
    Fail("refused the statement that stores records");
  }
}

SqliteRecordWriter::~SqliteRecordWriter() { sqlite3_finalize(insert_); }

void SqliteRecordWriter::Add(const RecordRow& row) {
  const ArchiveRecord& record = *row.record;
  int place = 0;
  const int results[] = {
      sqlite3_bind_int64(insert_, ++place, row.scaleId),
      sqlite3_bind_int64(insert_, ++place, row.position),
      sqlite3_bind_int64(insert_, ++place, row.importId),
      sqlite3_bind_int64(insert_, ++place, record.recordNumber),
      BindText(insert_, ++place, texts_[0], record.date),
      BindText(insert_, ++place, texts_[1], record.time),
      sqlite3_bind_int(insert_, ++place, record.number),
      BindText(insert_, ++place, texts_[2], record.userId),
      BindText(insert_, ++place, texts_[3], record.productId),
      sqlite3_bind_double(insert_, ++place, record.net),
      sqlite3_bind_double(insert_, ++place, record.gross),
      sqlite3_bind_double(insert_, ++place, record.tare),
      sqlite3_bind_int(insert_, ++place, record.unit),
      sqlite3_bind_int(insert_, ++place, record.decimals),
      sqlite3_bind_int(insert_, ++place, record.stable ? 1 : 0),
      sqlite3_bind_int(insert_, ++place, row.conflict ? 1 : 0),
      BindDigest(insert_, ++place, row.contentDigest),
      BindDigest(insert_, ++place, row.link),
  };
  static_assert(sizeof results / sizeof results[0] == kRecordColumnCount);
  for (const int result : results) {
    if (result != SQLITE_OK) Fail("refused a record's value");
  }
  const int stepped = sqlite3_step(insert_);
  sqlite3_reset(insert_);
  if (stepped != SQLITE_DONE) Fail("refused a record");
}

void SqliteRecordWriter::Fail(const char* what) const {
  throw ArchiveError(std::string("the archive ") + what + ": " + sqlite3_errmsg(database_));
}
