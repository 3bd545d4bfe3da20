#include "archive_import.h"

#include <QDateTime>
#include <QSet>
#include <QSysInfo>
#include <QVariant>
#include <cstring>

#include "archive_database.h"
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

// A content digest. The digest covers the record's key too: two records of
// one key with the same digest are the same record.
struct DigestKey {
  Sha256Digest bytes;
  friend bool operator==(const DigestKey&, const DigestKey&) = default;
};

size_t qHash(const DigestKey& key, size_t seed = 0) noexcept {
  // A digest's bytes are evenly spread already.
  size_t hash = 0;
  std::memcpy(&hash, key.bytes.data(), sizeof hash);
  return hash ^ seed;
}

// What the archive holds under one record key: the content digest of the
// record archived first under it, if any.
struct HeldUnderKey {
  bool held = false;
  DigestKey firstDigest{};
};

enum class Held { New, Known, Conflict };

// What the scale's archive holds, one lookup per record: by key the first
// content, and apart the contents of records that came back with other
// content under a key already held, which are rare.
class ArchivedRecords {
 public:
  explicit ArchivedRecords(qsizetype expected) { byKey_.reserve(expected); }

  // Whether the archive held the record before; from now on it does.
  Held Add(RecordKey key, const DigestKey& digest) {
    HeldUnderKey& held = byKey_[std::move(key)];
    if (!held.held) {
      held = {true, digest};
      return Held::New;
    }
    if (held.firstDigest == digest || laterDigests_.contains(digest)) return Held::Known;
    laterDigests_.insert(digest);
    return Held::Conflict;
  }

 private:
  QHash<RecordKey, HeldUnderKey> byKey_;
  QSet<DigestKey> laterDigests_;
};

ArchivedRecords RecordsOfScale(ArchiveDatabase& database, qlonglong scaleId, qsizetype expected) {
  QSqlQuery query = database.Prepare(
      QStringLiteral("SELECT record_number, record_date, record_time, content_digest FROM records WHERE scale_id = ?"));
  query.addBindValue(scaleId);
  ArchiveDatabase::Run(query);
  ArchivedRecords archived(expected);
  while (query.next()) {
    archived.Add({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()},
                 {DigestOf(query.value(3).toByteArray())});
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
  WriteTransaction transaction(database);
  ScaleRow scale = LockScale(database, read.scale);
  const qlonglong importId = StartImport(database, scale.id, read);
  ArchivedRecords archived =
      RecordsOfScale(database, scale.id, static_cast<qsizetype>(scale.recordCount) + std::ssize(read.records));

  const std::unique_ptr<RecordWriter> writer = MakeRecordWriter(database);
  ImportCounts counts;
  RecordRow row;
  row.scaleId = scale.id;
  row.importId = importId;
  QByteArray canonical;
  for (const ArchiveRecord& record : read.records) {
    CanonicalTextInto(canonical, record);
    const DigestKey digest{ContentDigest(canonical)};
    const Held held = archived.Add({record.recordNumber, record.date, record.time}, digest);
    if (held == Held::Known) {
      ++counts.known;
      continue;
    }
    row.conflict = held == Held::Conflict;
    scale.lastLink = NextLink(scale.lastLink, canonical);
    row.position = ++scale.recordCount;
    row.record = &record;
    row.contentDigest = digest.bytes;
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
