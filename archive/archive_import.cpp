#include "archive_import.h"

#include <QDateTime>
#include <QMultiHash>
#include <QSysInfo>
#include <QVariant>

#include "archive_database.h"
#include "record_chain.h"
#include "record_writer.h"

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

// What identifies a record of a scale: its number, date and time. The texts
// are shared with the records, not copied.
struct RecordKey {
  qlonglong number = 0;
  QString date;
  QString time;
  friend bool operator==(const RecordKey&, const RecordKey&) = default;
};

size_t qHash(const RecordKey& key, size_t seed = 0) noexcept {
  return qHashMulti(seed, key.number, key.date, key.time);
}

// Each key with the content digests archived under it: one entry per record.
using ArchivedKeys = QMultiHash<RecordKey, QByteArray>;

bool Holds(const ArchivedKeys& archived, const RecordKey& key, const QByteArray& digest) {
  for (auto [at, end] = archived.equal_range(key); at != end; ++at) {
    if (*at == digest) return true;
  }
  return false;
}

// The content digests archived so far under each key of the scale.
ArchivedKeys KeysOfScale(ArchiveDatabase& database, qlonglong scaleId, qsizetype expected) {
  QSqlQuery query = database.Prepare(
      QStringLiteral("SELECT record_number, record_date, record_time, content_digest FROM records WHERE scale_id = ?"));
  query.addBindValue(scaleId);
  ArchiveDatabase::Run(query);
  ArchivedKeys keys;
  keys.reserve(expected);
  while (query.next()) {
    keys.insert({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()},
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
  const qlonglong importId = StartImport(database, scale.id, read);
  ArchivedKeys archived =
      KeysOfScale(database, scale.id, static_cast<qsizetype>(scale.recordCount) + std::ssize(read.records));

  const std::unique_ptr<RecordWriter> writer = MakeRecordWriter(database);
  ImportCounts counts;
  RecordRow row;
  row.scaleId = scale.id;
  row.importId = importId;
  for (const ArchiveRecord& record : read.records) {
    const QByteArray canonical = CanonicalText(record);
    QByteArray digest = ContentDigest(canonical);
    RecordKey key{record.recordNumber, record.date, record.time};
    if (Holds(archived, key, digest)) {
      ++counts.known;
      continue;
    }
    row.conflict = archived.contains(key);
    archived.insert(std::move(key), digest);
    scale.lastLink = NextLink(scale.lastLink, canonical);
    row.position = ++scale.recordCount;
    row.record = &record;
    row.contentDigest = std::move(digest);
    row.link = scale.lastLink;
    writer->Add(row);
    ++(row.conflict ? counts.conflicting : counts.added);
  }
  writer->Finish();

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
