// An archive written by an older schema (the first kept digests and links as
// hex text, the second gave every record a row number of its own, the third
// checked the records' references after every statement), opened by
// this program: migrated in place, its chain still verifies, its records are
// still known, and a change by hand, before or after the migration, is still
// named.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "archive_backends.h"
#include "archive_database.h"
#include "archive_import.h"
#include "archive_queries.h"
#include "archive_schema.h"
#include "chain_verify.h"
#include "record_chain.h"

namespace {

const ScaleIdentity kScale{QStringLiteral("WPS 510"), 123456};
constexpr int kRecords = 10;

// A connection of its own, beside the archive's code, so that nothing
// migrates the database on opening it.
class PlainConnection {
 public:
  explicit PlainConnection(const ArchiveSettings& settings) {
    const bool postgres = settings.kind == ArchiveSettings::Kind::PostgreSQL;
    database_ = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), kName);
    if (postgres) {
      database_.setHostName(settings.host);
      database_.setPort(settings.port);
      database_.setDatabaseName(settings.database);
      database_.setUserName(settings.user);
      database_.setPassword(ReadArchivePassword(settings));
    } else {
      database_.setDatabaseName(settings.file);
    }
    if (!database_.open()) throw ArchiveError(database_.lastError().text().toStdString());
    // The SQLite steps call the archive's own functions.
    if (!postgres && !AddSchemaFunctions(SqliteHandle())) throw ArchiveError("SQLite refused the schema functions");
  }
  ~PlainConnection() {
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(kName);
  }
  PlainConnection(const PlainConnection&) = delete;
  PlainConnection& operator=(const PlainConnection&) = delete;

  void Run(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(QSqlDatabase::database(QLatin1String(kName)));
    query.setForwardOnly(true);
    // PostgreSQL takes schema changes only as plain text, not prepared.
    bool done = values.isEmpty() ? query.exec(sql) : query.prepare(sql);
    if (done && !values.isEmpty()) {
      for (const QVariant& value : values) query.addBindValue(value);
      done = query.exec();
    }
    if (!done) throw ArchiveError(sql.toStdString() + ": " + query.lastError().text().toStdString());
  }

 private:
  sqlite3* SqliteHandle() const {
    const QVariant handle = database_.driver()->handle();
    return qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
  }

  static constexpr const char* kName = "older-schema-writer";
  QSqlDatabase database_;
};

// A digest as the given schema version stores it: the first as its 64 hex
// digits, later ones as its 32 bytes.
QVariant StoredDigest(int version, const Sha256Digest& digest) {
  if (version == 1) return QString::fromLatin1(HexOf(digest));
  return BytesOf(digest);
}

// The scale's records as the given older schema version stored them. The
// database is new: the scale and the import get number 1.
void WriteOlderArchive(const ArchiveSettings& settings, int version, const std::vector<ArchiveRecord>& records) {
  PlainConnection connection(settings);
  const SqlDialect dialect =
      settings.kind == ArchiveSettings::Kind::PostgreSQL ? SqlDialect::PostgreSQL : SqlDialect::SQLite;
  connection.Run(QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
  const std::vector<SchemaStep> steps = SchemaSteps(dialect);
  for (int step = 0; step < version; ++step) {
    for (const QString& statement : steps[static_cast<std::size_t>(step)]) connection.Run(statement);
    connection.Run(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {step + 1});
  }

  Sha256Digest link = ChainStart(kScale);
  connection.Run(QStringLiteral("INSERT INTO scales (scale_type, serial_number, record_count, last_link) "
                                "VALUES (?, ?, 0, ?)"),
                 {kScale.type, kScale.serialNumber, StoredDigest(version, link)});
  connection.Run(QStringLiteral("INSERT INTO imports (scale_id, imported_at, station, column_header, records_read, "
                                "records_new, records_known, records_conflicting) "
                                "VALUES (1, '2024-06-28T10:00:00.000Z', 'desk-1', 'REC_ID;NET', ?, ?, 0, 0)"),
                 {kRecords, kRecords});
  qlonglong position = 0;
  for (const ArchiveRecord& record : records) {
    const QByteArray canonical = CanonicalText(record);
    link = NextLink(link, canonical);
    ++position;
    connection.Run(
        QStringLiteral("INSERT INTO records (scale_id, position, import_id, record_number, record_date, "
                       "record_time, number, user_id, product_id, net, gross, tare, unit, decimals, stable, "
                       "conflict, content_digest, link) "
                       "VALUES (1, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
        // Older schemas kept the texts alone, as their UTF-8.
        {position, static_cast<qlonglong>(record.recordNumber), QString::fromUtf8(record.date),
         QString::fromUtf8(record.time), record.number, QString::fromUtf8(record.userId),
         QString::fromUtf8(record.productId), static_cast<double>(record.net), static_cast<double>(record.gross),
         static_cast<double>(record.tare), record.unit, static_cast<int>(record.decimals), record.stable ? 1 : 0,
         StoredDigest(version, ContentDigest(canonical)), StoredDigest(version, link)});
  }
  connection.Run(QStringLiteral("UPDATE scales SET record_count = ?, last_link = ? WHERE id = 1"),
                 {position, StoredDigest(version, link)});
}

struct MigrationCase {
  const char* name;
  int version;             // the schema the archive was written in
  const char* editBefore;  // on the first schema's records, or null
  const char* editAfter;   // on the migrated records, or null
  qlonglong brokenAt;      // the archive position verification names; 0: none
};

const MigrationCase kMigrationCases[] = {
    {"untouched", 1, nullptr, nullptr, 0},
    {"mass_changed_after_migration", 1, nullptr, "UPDATE records SET net = net + 1 WHERE position = 4", 4},
    {"mass_changed_before_migration", 1, "UPDATE records SET net = net + 1 WHERE position = 6", nullptr, 6},
    {"link_garbled_before_migration", 1, "UPDATE records SET link = 'not a digest' WHERE position = 3", nullptr, 3},
    {"last_link_garbled_before_migration", 1, "UPDATE scales SET last_link = upper(last_link)", nullptr, kRecords + 1},
    {"second_schema_untouched", 2, nullptr, nullptr, 0},
    {"second_schema_mass_changed_after_migration", 2, nullptr, "UPDATE records SET net = net + 1 WHERE position = 4",
     4},
    {"second_schema_mass_changed_before_migration", 2, "UPDATE records SET net = net + 1 WHERE position = 6", nullptr,
     6},
    {"second_schema_link_replaced_before_migration", 2, "UPDATE records SET link = content_digest WHERE position = 3",
     nullptr, 3},
    {"second_schema_last_link_replaced_before_migration", 2,
     "UPDATE scales SET last_link = (SELECT content_digest FROM records WHERE position = 1)", nullptr, kRecords + 1},
    {"third_schema_untouched", 3, nullptr, nullptr, 0},
    {"third_schema_mass_changed_after_migration", 3, nullptr, "UPDATE records SET net = net + 1 WHERE position = 4", 4},
    {"third_schema_date_changed_before_migration", 3,
     "UPDATE records SET record_date = '2020-01-01' WHERE position = 6", nullptr, 6},
    {"fourth_schema_untouched", 4, nullptr, nullptr, 0},
    {"fourth_schema_product_changed_before_migration", 4, "UPDATE records SET product_id = 'MAKA-1' WHERE position = 5",
     nullptr, 5},
};

void PrintTo(const MigrationCase& migration, std::ostream* out) { *out << migration.name; }

class ArchiveMigrationTest : public ::testing::TestWithParam<std::tuple<Backend, MigrationCase>> {};

TEST_P(ArchiveMigrationTest, OlderArchiveVerifiesAfterMigration) {
  const auto& [backend, migration] = GetParam();
  QTemporaryDir folder;
  ArchiveSettings settings;
  ZEFO_NEW_ARCHIVE_OR_SKIP(backend, folder, settings);
  const std::vector<ArchiveRecord> records = RecordsNumbered(1, kRecords);
  WriteOlderArchive(settings, migration.version, records);
  if (migration.editBefore != nullptr) PlainConnection(settings).Run(QString::fromLatin1(migration.editBefore));

  ArchiveDatabase database(settings);
  if (migration.editAfter != nullptr) {
    QSqlQuery edit = database.Prepare(QString::fromLatin1(migration.editAfter));
    ArchiveDatabase::Run(edit);
  }
  const std::vector<ArchivedScale> scales = ArchivedScales(database);
  ASSERT_EQ(scales.size(), 1u);
  const std::vector<StoredRecord> stored = ArchivedRecords(database, scales.front().id);
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(kRecords));
  const ChainCheck check = VerifyChain(scales.front(), stored);
  if (migration.brokenAt == 0) {
    EXPECT_FALSE(check.firstBreak.has_value()) << DescribeBreak(*check.firstBreak).toStdString();
    // The migrated digests still recognise the records, and the chain goes on.
    const ImportCounts again = ArchiveRead(
        database, {kScale, QStringLiteral("desk-2"), QStringLiteral("REC_ID;NET"), RecordsNumbered(1, kRecords + 5)});
    EXPECT_EQ(again.known, kRecords);
    EXPECT_EQ(again.added, 5);
    EXPECT_EQ(again.conflicting, 0);
    const ArchivedScale grown = ArchivedScales(database).front();
    EXPECT_FALSE(VerifyChain(grown, ArchivedRecords(database, grown.id)).firstBreak.has_value());
  } else {
    ASSERT_TRUE(check.firstBreak.has_value());
    EXPECT_EQ(check.firstBreak->position, migration.brokenAt);
  }
}

std::string MigrationCaseName(const ::testing::TestParamInfo<std::tuple<Backend, MigrationCase>>& info) {
  return BackendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(OlderSchema, ArchiveMigrationTest,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(kMigrationCases)),
                         MigrationCaseName);

}  // namespace
