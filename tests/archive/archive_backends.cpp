#include "archive_backends.h"

#include "postgres_server.h"

std::string BackendName(Backend backend) { return backend == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

bool NewArchive(Backend backend, const QTemporaryDir& folder, ArchiveSettings& settings, std::string& whyNot) {
  if (backend == Backend::SQLite) {
    settings = ArchiveSettings{};
    settings.file = folder.filePath(QStringLiteral("archive.sqlite"));
    return true;
  }
  QString reason;
  PostgresServer* server = SharedPostgresServer(reason);
  if (server == nullptr) {
    whyNot = reason.toStdString();
    return false;
  }
  settings = server->NewDatabase();
  return true;
}

std::vector<ArchiveRecord> RecordsNumbered(std::int64_t first, std::int64_t last) {
  std::vector<ArchiveRecord> records;
  for (std::int64_t number = first; number <= last; ++number) {
    ArchiveRecord record;
    record.recordNumber = number;
    const std::int64_t minutes = number * 7;
    record.date = QStringLiteral("2024-%1-%2")
                      .arg(1 + minutes / (60 * 24 * 28) % 12, 2, 10, QLatin1Char('0'))
                      .arg(1 + minutes / (60 * 24) % 28, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    record.time = QStringLiteral("%1:%2:00")
                      .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
                      .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    record.number = static_cast<std::int32_t>(number % 97);
    record.userId = number % 3 == 0 ? QByteArray("QC") : QByteArray("OP|1");
    record.productId = QStringLiteral("MĄKA-%1").arg(number % 11).toUtf8();
    record.net = static_cast<float>(number) * 0.1f;
    record.gross = record.net + 0.25f;
    record.tare = 0.25f;
    record.unit = 4;
    record.decimals = 3;
    record.stable = number % 5 != 0;
    records.push_back(record);
  }
  return records;
}
