#include "archive_import.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QHash>
#include <QSysInfo>
#include <QVariant>

#include "archive_database.h"
#include "record_chain.h"

namespace {

struct ScaleRow {
  qlonglong id = 0;
  qlonglong recordCount = 0;
  QByteArray lastLink;
};

// The scale's row, created on its first import, and locked until the end of
// the transaction so that its chain grows one import at a time.
ScaleRow LockScale(ArchiveDatabase& database, const ScaleIdentity& scale) {
  QSqlQuery create = database.Prepare(
      QStringLiteral("INSERT INTO scales (scale_type, serial_number, record_count, last_link) VALUES (?, ?, 0, ?) "
                     "ON CONFLICT (scale_type, serial_number) DO NOTHING"));
  create.addBindValue(scale.type);
  create.addBindValue(static_cast<qlonglong>(scale.serialNumber));
  create.addBindValue(QString::fromLatin1(ChainStart(scale)));
  ArchiveDatabase::Run(create);

  QString select =
      QStringLiteral("SELECT id, record_count, last_link FROM scales WHERE scale_type = ? AND serial_number = ?");
  if (database.IsPostgreSQL()) select += QStringLiteral(" FOR UPDATE");
  QSqlQuery query = database.Prepare(select);
  query.addBindValue(scale.type);
  query.addBindValue(static_cast<qlonglong>(scale.serialNumber));
  ArchiveDatabase::Run(query);
  if (!query.next()) throw ArchiveError("the archive lost the row of the scale it just created");
  return {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString().toLatin1()};
}

// Qt binds a null text as SQL NULL; an empty field of a record is a text.
QString Bound(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

QString KeyOf(qlonglong recordNumber, const QString& date, const QString& time) {
  return QString::number(recordNumber) + QChar(0x1f) + date + QChar(0x1f) + time;
}

// The content digests archived so far under each key of the scale.
QHash<QString, QByteArrayList> ArchivedKeys(ArchiveDatabase& database, qlonglong scaleId) {
  QSqlQuery query = database.Prepare(
      QStringLiteral("SELECT record_number, record_date, record_time, content_digest FROM records WHERE scale_id = ?"));
  query.addBindValue(scaleId);
  ArchiveDatabase::Run(query);
  QHash<QString, QByteArrayList> keys;
  while (query.next()) {
    keys[KeyOf(query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString())].append(
        query.value(3).toString().toLatin1());
  }
  return keys;
}

qlonglong StartImport(ArchiveDatabase& database, qlonglong scaleId, const ReadToArchive& read) {
  QSqlQuery query = database.Prepare(
      QStringLiteral("INSERT INTO imports (scale_id, imported_at, station, column_header, records_read, records_new, "
                     "records_known, records_conflicting) VALUES (?, ?, ?, ?, ?, 0, 0, 0) RETURNING id"));
  query.addBindValue(scaleId);
  query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
  query.addBindValue(Bound(read.station));
  query.addBindValue(Bound(read.columnHeader));
  query.addBindValue(static_cast<qlonglong>(read.records.size()));
  ArchiveDatabase::Run(query);
  if (!query.next()) throw ArchiveError("the archive gave no number for the new import");
  return query.value(0).toLongLong();
}

constexpr qsizetype kRecordColumns = 18;
// Rows per statement: one statement per row costs most of an import's time.
// 64 rows are 1152 values, well within SQLite's and PostgreSQL's limits.
constexpr qsizetype kRowsPerStatement = 64;

QString InsertStatement(qsizetype rows) {
  QString sql = QStringLiteral(
      "INSERT INTO records (scale_id, position, import_id, record_number, record_date, record_time, number, "
      "user_id, product_id, net, gross, tare, unit, decimals, stable, conflict, content_digest, link) VALUES ");
  for (qsizetype row = 0; row < rows; ++row) {
    if (row > 0) sql += QStringLiteral(", ");
    sql += QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  }
  return sql;
}

// Inserts records several rows to a statement, in the order added.
class RecordInserter {
 public:
  explicit RecordInserter(ArchiveDatabase& database)
      : database_(database), full_(database.Prepare(InsertStatement(kRowsPerStatement))) {
    values_.reserve(kRecordColumns * kRowsPerStatement);
  }

  void Add(std::initializer_list<QVariant> row) {
    values_.append(row);
    if (values_.size() == kRecordColumns * kRowsPerStatement) Insert(full_);
  }

  // Inserts the rows still waiting.
  void Finish() {
    if (values_.isEmpty()) return;
    QSqlQuery rest = database_.Prepare(InsertStatement(values_.size() / kRecordColumns));
    Insert(rest);
  }

 private:
  void Insert(QSqlQuery& statement) {
    for (qsizetype i = 0; i < values_.size(); ++i) statement.bindValue(static_cast<int>(i), values_[i]);
    ArchiveDatabase::Run(statement);
    values_.clear();
  }

  ArchiveDatabase& database_;
  QSqlQuery full_;
  QVariantList values_;
};

}  // namespace

QString ThisStation() { return QSysInfo::machineHostName(); }

ImportCounts ArchiveRead(ArchiveDatabase& database, const ReadToArchive& read) {
  WriteTransaction transaction(database);
  ScaleRow scale = LockScale(database, read.scale);
  QHash<QString, QByteArrayList> archived = ArchivedKeys(database, scale.id);
  const qlonglong importId = StartImport(database, scale.id, read);

  RecordInserter insert(database);
  ImportCounts counts;
  for (const ArchiveRecord& record : read.records) {
    const QByteArray canonical = CanonicalText(record);
    const QByteArray digest = ContentDigest(canonical);
    QByteArrayList& digests = archived[KeyOf(record.recordNumber, record.date, record.time)];
    if (digests.contains(digest)) {
      ++counts.known;
      continue;
    }
    const bool conflict = !digests.isEmpty();
    digests.append(digest);
    scale.lastLink = NextLink(scale.lastLink, canonical);
    ++scale.recordCount;
    insert.Add({scale.id, scale.recordCount, importId, static_cast<qlonglong>(record.recordNumber), Bound(record.date),
                Bound(record.time), record.number, Bound(record.userId), Bound(record.productId),
                static_cast<double>(record.net), static_cast<double>(record.gross), static_cast<double>(record.tare),
                record.unit, static_cast<int>(record.decimals), record.stable ? 1 : 0, conflict ? 1 : 0,
                QString::fromLatin1(digest), QString::fromLatin1(scale.lastLink)});
    ++(conflict ? counts.conflicting : counts.added);
  }
  insert.Finish();

  QSqlQuery updateScale =
      database.Prepare(QStringLiteral("UPDATE scales SET record_count = ?, last_link = ? WHERE id = ?"));
  updateScale.addBindValue(scale.recordCount);
  updateScale.addBindValue(QString::fromLatin1(scale.lastLink));
  updateScale.addBindValue(scale.id);
  ArchiveDatabase::Run(updateScale);
  QSqlQuery updateImport = database.Prepare(
      QStringLiteral("UPDATE imports SET records_new = ?, records_known = ?, records_conflicting = ? WHERE id = ?"));
  updateImport.addBindValue(static_cast<qlonglong>(counts.added));
  updateImport.addBindValue(static_cast<qlonglong>(counts.known));
  updateImport.addBindValue(static_cast<qlonglong>(counts.conflicting));
  updateImport.addBindValue(importId);
  ArchiveDatabase::Run(updateImport);
  transaction.Commit();
  return counts;
}
