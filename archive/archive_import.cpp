#include "archive_import.h"

#include <QDateTime>
#include <QSysInfo>
#include <QVariant>
#include <algorithm>

#include "archive_database.h"
#include "archived_text.h"
#include "held_records.h"
#include "record_chain.h"
#include "record_writer.h"

namespace {

struct ScaleRow {
  qlonglong id = 0;
  qlonglong recordCount = 0;
  Sha256Digest lastLink{};
};

// The scale's row, created on its first import, and locked until the end of
// the transaction so that its chain grows one import at a time.
ScaleRow LockScale(ArchiveDatabase& database, const ScaleIdentity& scale) {
  QSqlQuery create = database.Prepare(
      QStringLiteral("INSERT INTO scales (scale_type, serial_number, record_count, last_link) VALUES (?, ?, 0, ?) "
                     "ON CONFLICT (scale_type, serial_number) DO NOTHING"));
  create.addBindValue(scale.type);
  create.addBindValue(static_cast<qlonglong>(scale.serialNumber));
  create.addBindValue(BytesOf(ChainStart(scale)));
  ArchiveDatabase::Run(create);

  QString select =
      QStringLiteral("SELECT id, record_count, last_link FROM scales WHERE scale_type = ? AND serial_number = ?");
  if (database.IsPostgreSQL()) select += QStringLiteral(" FOR UPDATE");
  QSqlQuery query = database.Prepare(select);
  query.addBindValue(scale.type);
  query.addBindValue(static_cast<qlonglong>(scale.serialNumber));
  ArchiveDatabase::Run(query);
  if (!query.next()) throw ArchiveError("the archive lost the row of the scale it just created");
  return {query.value(0).toLongLong(), query.value(1).toLongLong(), DigestOf(query.value(2).toByteArray())};
}

// Qt binds a null text as SQL NULL; an empty field of a record is a text.
QString Bound(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// The keys and contents the archive holds of the scale's records with
// numbers in the read's range: no other could be one of the read's.
std::vector<ArchivedKey> ArchivedKeys(ArchiveDatabase& database, qlonglong scaleId,
                                      const std::vector<ArchiveRecord>& read) {
  std::vector<ArchivedKey> archived;
  if (read.empty()) return archived;
  const auto [lowest, highest] = std::minmax_element(
      read.begin(), read.end(),
      [](const ArchiveRecord& a, const ArchiveRecord& b) { return a.recordNumber < b.recordNumber; });
  QSqlQuery query =
      database.Prepare(QStringLiteral("SELECT record_number, record_date, record_time, content_digest, "
                                      "record_date_bytes, record_time_bytes FROM records "
                                      "WHERE scale_id = ? AND record_number BETWEEN ? AND ?"));
  query.addBindValue(scaleId);
  query.addBindValue(static_cast<qlonglong>(lowest->recordNumber));
  query.addBindValue(static_cast<qlonglong>(highest->recordNumber));
  ArchiveDatabase::Run(query);
  while (query.next()) {
    archived.push_back({query.value(0).toLongLong(), ArchivedBytes(query.value(1), query.value(4)),
                        ArchivedBytes(query.value(2), query.value(5)), DigestOf(query.value(3).toByteArray())});
  }
  return archived;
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
  ScaleTextDecoder decoder(read.encoding);
  WriteTransaction transaction(database);
  ScaleRow scale = LockScale(database, read.scale);
  const qlonglong importId = StartImport(database, scale.id, read);
  const std::vector<Held> held = HeldRecords(read.records, ArchivedKeys(database, scale.id, read.records));

  const std::unique_ptr<RecordWriter> writer = MakeRecordWriter(database, {scale.id, importId, &decoder});
  ImportCounts counts;
  RecordRow row;
  CanonicalTextWriter canonicalTexts;
  for (std::size_t i = 0; i < read.records.size(); ++i) {
    if (held[i] == Held::Known) {
      ++counts.known;
      continue;
    }
    const ArchiveRecord& record = read.records[i];
    const QByteArray& canonical = canonicalTexts.TextOf(record);
    row.conflict = held[i] == Held::Conflict;
    scale.lastLink = NextLink(scale.lastLink, canonical);
    row.position = ++scale.recordCount;
    row.record = &record;
    row.contentDigest = ContentDigest(canonical);
    row.link = scale.lastLink;
    writer->Add(row);
    ++(row.conflict ? counts.conflicting : counts.added);
  }
  writer->Finish();

  QSqlQuery updateScale =
      database.Prepare(QStringLiteral("UPDATE scales SET record_count = ?, last_link = ? WHERE id = ?"));
  updateScale.addBindValue(scale.recordCount);
  updateScale.addBindValue(BytesOf(scale.lastLink));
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
