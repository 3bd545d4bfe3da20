#include "qt_record_writer.h"

#include "archive_database.h"
#include "archived_text.h"
#include "record_columns_sql.h"

namespace {

// Qt binds a null text as SQL NULL; an empty field of a record is a text.
QString Bound(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// A text's two columns' values.
struct TextValues {
  QVariant text;
  QVariant bytes;
};

TextValues ValuesOf(const QByteArray& bytes, ScaleTextDecoder& decoder) {
  std::string scratch;
  const ArchivedTextColumns columns = ArchivedTextColumnsOf(bytes, decoder, scratch);
  const QString text = QString::fromUtf8(columns.text.data(), static_cast<qsizetype>(columns.text.size()));
  // A null byte array binds as SQL NULL.
  return {Bound(text), columns.keepBytes ? bytes : QByteArray()};
}

QString InsertStatement(qsizetype rows) {
  return QString::fromStdString(InsertRecordsSql(static_cast<int>(rows), "INSERT", "?", "?"));
}

}  // namespace

QtRecordWriter::QtRecordWriter(ArchiveDatabase& database, const RecordImport& import)
    : database_(database), import_(import), full_(database.Prepare(InsertStatement(kRecordRowsPerStatement))) {
  values_.reserve(kRecordColumnCount * kRecordRowsPerStatement);
}

void QtRecordWriter::Add(const RecordRow& row) {
  const ArchiveRecord& record = *row.record;
  const TextValues date = ValuesOf(record.date, *import_.decoder);
  const TextValues time = ValuesOf(record.time, *import_.decoder);
  const TextValues userId = ValuesOf(record.userId, *import_.decoder);
  const TextValues productId = ValuesOf(record.productId, *import_.decoder);
  values_.append({import_.scaleId,
                  row.position,
                  import_.importId,
                  static_cast<qlonglong>(record.recordNumber),
                  date.text,
                  time.text,
                  record.number,
                  userId.text,
                  productId.text,
                  static_cast<double>(record.net),
                  static_cast<double>(record.gross),
                  static_cast<double>(record.tare),
                  record.unit,
                  static_cast<int>(record.decimals),
                  record.stable ? 1 : 0,
                  row.conflict ? 1 : 0,
                  BytesOf(row.contentDigest),
                  BytesOf(row.link),
                  date.bytes,
                  time.bytes,
                  userId.bytes,
                  productId.bytes});
  if (values_.size() == kRecordColumnCount * kRecordRowsPerStatement) Insert(full_);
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
