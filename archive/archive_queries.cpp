#include "archive_queries.h"

#include <QVariant>

#include "archive_database.h"
#include "archived_text.h"

namespace {

std::vector<ArchivedScale> Scales(ArchiveDatabase& database, const qlonglong* serialNumber) {
  QString sql = QStringLiteral(
      "SELECT s.id, s.scale_type, s.serial_number, s.record_count, s.last_link, "
      "(SELECT COUNT(*) FROM records r WHERE r.scale_id = s.id AND r.conflict <> 0), "
      "(SELECT COUNT(*) FROM imports i WHERE i.scale_id = s.id), "
      "(SELECT MAX(i.imported_at) FROM imports i WHERE i.scale_id = s.id), "
      "(SELECT i.column_header FROM imports i WHERE i.scale_id = s.id ORDER BY i.id DESC LIMIT 1) "
      "FROM scales s");
  if (serialNumber != nullptr) sql += QStringLiteral(" WHERE s.serial_number = ?");
  sql += QStringLiteral(" ORDER BY s.scale_type, s.serial_number");
  QSqlQuery query = database.Prepare(sql);
  if (serialNumber != nullptr) query.addBindValue(*serialNumber);
  ArchiveDatabase::Run(query);
  std::vector<ArchivedScale> scales;
  while (query.next()) {
    ArchivedScale scale;
    scale.id = query.value(0).toLongLong();
    scale.identity.type = query.value(1).toString();
    scale.identity.serialNumber = static_cast<std::int32_t>(query.value(2).toLongLong());
    scale.recordCount = query.value(3).toLongLong();
    scale.lastLink = DigestOf(query.value(4).toByteArray());
    scale.conflicts = query.value(5).toLongLong();
    scale.imports = query.value(6).toLongLong();
    scale.lastImport = query.value(7).toString();
    scale.columnHeader = query.value(8).toString();
    scales.push_back(std::move(scale));
  }
  return scales;
}

}  // namespace

std::vector<ArchivedScale> ArchivedScales(ArchiveDatabase& database) { return Scales(database, nullptr); }

std::vector<ArchivedScale> ScalesWithSerial(ArchiveDatabase& database, qlonglong serialNumber) {
  return Scales(database, &serialNumber);
}

std::vector<StoredRecord> ArchivedRecords(ArchiveDatabase& database, qlonglong scaleId) {
  std::vector<StoredRecord> records;
  VisitArchivedRecords(database, scaleId, [&records](const StoredRecord& stored) {
    records.push_back(stored);
    return true;
  });
  return records;
}

void VisitArchivedRecords(ArchiveDatabase& database, qlonglong scaleId,
                          const std::function<bool(const StoredRecord&)>& visit) {
  QSqlQuery query = database.Prepare(QStringLiteral(
      "SELECT position, record_number, record_date, record_time, number, user_id, product_id, net, gross, tare, "
      "unit, decimals, stable, conflict, link, record_date_bytes, record_time_bytes, user_id_bytes, product_id_bytes "
      "FROM records WHERE scale_id = ? ORDER BY position"));
  query.addBindValue(scaleId);
  ArchiveDatabase::Run(query);
  StoredRecord stored;
  while (query.next()) {
    stored.position = query.value(0).toLongLong();
    ArchiveRecord& record = stored.record;
    record.recordNumber = query.value(1).toLongLong();
    record.date = ArchivedBytes(query.value(2), query.value(15));
    record.time = ArchivedBytes(query.value(3), query.value(16));
    record.number = query.value(4).toInt();
    record.userId = ArchivedBytes(query.value(5), query.value(17));
    record.productId = ArchivedBytes(query.value(6), query.value(18));
    record.net = static_cast<float>(query.value(7).toDouble());
    record.gross = static_cast<float>(query.value(8).toDouble());
    record.tare = static_cast<float>(query.value(9).toDouble());
    record.unit = query.value(10).toInt();
    record.decimals = static_cast<std::int16_t>(query.value(11).toInt());
    record.stable = query.value(12).toInt() != 0;
    stored.conflict = query.value(13).toInt() != 0;
    stored.link = DigestOf(query.value(14).toByteArray());
    if (!visit(stored)) return;
  }
}
