#include "qt_record_writer.h"

#include "archive_database.h"
#include "record_columns_sql.h"

namespace {

// Qt binds a null text as SQL NULL; an empty field of a record is a text.
QString Bound(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// 64 rows are 1152 values, well within SQLite's and PostgreSQL's limits.
constexpr qsizetype kRowsPerStatement = 64;

QString InsertStatement(qsizetype rows) {
  QString sql = QString::fromLatin1(kInsertRecordsPrefix);
  for (qsizetype row = 0; row < rows; ++row) {
    if (row > 0) sql += QStringLiteral(", ");
    sql += QString::fromLatin1(kRecordValuesPlaces);
  }
  return sql;
}

}  // namespace

QtRecordWriter::QtRecordWriter(ArchiveDatabase& database)
    : database_(database), full_(database.Prepare(InsertStatement(kRowsPerStatement))) {
  values_.reserve(kRecordColumnCount * kRowsPerStatement);
}

void QtRecordWriter::Add(const RecordRow& row) {
  const ArchiveRecord& record = *row.record;
  values_.append({row.scaleId, row.position, row.importId, static_cast<qlonglong>(record.recordNumber),
                  Bound(record.date), Bound(record.time), record.number, Bound(record.userId), Bound(record.productId),
                  static_cast<double>(record.net), static_cast<double>(record.gross), static_cast<double>(record.tare),
                  record.unit, static_cast<int>(record.decimals), record.stable ? 1 : 0, row.conflict ? 1 : 0,
                  BytesOf(row.contentDigest), BytesOf(row.link)});
  if (values_.size() == kRecordColumnCount * kRowsPerStatement) Insert(full_);
}

void QtRecordWriter::Finish() {
  if (values_.isEmpty()) return;
  QSqlQuery rest = database_.Prepare(InsertStatement(values_.size() / kRecordColumnCount));
  Insert(rest);
}

void QtRecordWriter::Insert(QSqlQuery& statement) {
  for (qsizetype i = 0; i < values_.size(); ++i) statement.bindValue(static_cast<int>(i), values_[i]);
  ArchiveDatabase::Run(statement);
  values_.clear();
}
