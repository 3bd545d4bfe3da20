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

}  // namespace

QString ThisStation() { return QSysInfo::machineHostName(); }

ImportCounts ArchiveRead(ArchiveDatabase& database, const ReadToArchive& read) {
  WriteTransaction transaction(database);
  ScaleRow scale = LockScale(database, read.scale);
  QHash<QString, QByteArrayList> archived = ArchivedKeys(database, scale.id);
  const qlonglong importId = StartImport(database, scale.id, read);

  QSqlQuery insert = database.Prepare(QStringLiteral(
      "INSERT INTO records (scale_id, position, import_id, record_number, record_date, record_time, number, "
      "user_id, product_id, net, gross, tare, unit, decimals, stable, conflict, content_digest, link) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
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
    insert.bindValue(0, scale.id);
    insert.bindValue(1, scale.recordCount);
    insert.bindValue(2, importId);
    insert.bindValue(3, static_cast<qlonglong>(record.recordNumber));
    insert.bindValue(4, Bound(record.date));
    insert.bindValue(5, Bound(record.time));
    insert.bindValue(6, record.number);
    insert.bindValue(7, Bound(record.userId));
    insert.bindValue(8, Bound(record.productId));
    insert.bindValue(9, static_cast<double>(record.net));
    insert.bindValue(10, static_cast<double>(record.gross));
    insert.bindValue(11, static_cast<double>(record.tare));
    insert.bindValue(12, record.unit);
    insert.bindValue(13, static_cast<int>(record.decimals));
    insert.bindValue(14, record.stable ? 1 : 0);
    insert.bindValue(15, conflict ? 1 : 0);
    insert.bindValue(16, QString::fromLatin1(digest));
    insert.bindValue(17, QString::fromLatin1(scale.lastLink));
    ArchiveDatabase::Run(insert);
    ++(conflict ? counts.conflicting : counts.added);
  }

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
