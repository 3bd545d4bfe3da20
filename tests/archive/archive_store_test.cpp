// Archiving reads on both databases: records kept once across a wrapped
// memory, changed records kept beside the first, scales kept apart, and
// verification naming the first record changed by hand.
#include <gtest/gtest.h>

#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <tuple>
#include <vector>

#include "archive_backends.h"
#include "archive_database.h"
#include "archive_import.h"
#include "archive_queries.h"
#include "chain_verify.h"

namespace {

const ScaleIdentity kScale{QStringLiteral("WPS 510"), 123456};

ReadToArchive ReadOf(const ScaleIdentity& scale, std::vector<ArchiveRecord> records) {
  return {scale, QStringLiteral("desk-1"),
          QStringLiteral("REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n"), std::move(records)};
}

ArchivedScale OnlyScale(ArchiveDatabase& database) {
  const std::vector<ArchivedScale> scales = ArchivedScales(database);
  EXPECT_EQ(scales.size(), 1u);
  return scales.empty() ? ArchivedScale{} : scales.front();
}

class ArchiveStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { ZEFO_NEW_ARCHIVE_OR_SKIP(GetParam(), folder_, settings_); }

  QTemporaryDir folder_;
  ArchiveSettings settings_;
};

TEST_P(ArchiveStoreTest, ReadAfterTheMemoryWrappedAddsOnlyTheNewRecords) {
  ArchiveDatabase database(settings_);
  const ImportCounts first = ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 1000)));
  EXPECT_EQ(first.added, 1000);
  EXPECT_EQ(first.known, 0);
  const ImportCounts second = ArchiveRead(database, ReadOf(kScale, RecordsNumbered(501, 1500)));
  EXPECT_EQ(second.added, 500);
  EXPECT_EQ(second.known, 500);
  EXPECT_EQ(second.conflicting, 0);

  const ArchivedScale scale = OnlyScale(database);
  EXPECT_EQ(scale.imports, 2);
  const std::vector<StoredRecord> records = ArchivedRecords(database, scale.id);
  ASSERT_EQ(records.size(), 1500u);
  QSet<qint64> numbers;
  for (const StoredRecord& stored : records) numbers.insert(stored.record.recordNumber);
  EXPECT_EQ(numbers.size(), 1500);
  EXPECT_TRUE(numbers.contains(1) && numbers.contains(1500));
  EXPECT_FALSE(VerifyChain(scale, records).firstBreak.has_value());
}

TEST_P(ArchiveStoreTest, RecordsComeBackExactlyAsArchived) {
  ArchiveDatabase database(settings_);
  std::vector<ArchiveRecord> written = RecordsNumbered(1, 3);
  written[1].net = 1.0f / 3.0f;  // no short decimal form
  written[1].userId = QByteArray("a\\b|c");
  // Windows-1250 for "Łódź" and "Mąka", and bytes that are no text at all.
  written[0].userId = QByteArray("\xa3\xf3\x64\x9f");
  written[0].productId = QByteArray("M\xb9ka");
  written[1].productId = QByteArray("\xff\xfe\x01");
  written[2].date.clear();
  ArchiveRead(database, ReadOf(kScale, written));
  const std::vector<StoredRecord> read = ArchivedRecords(database, OnlyScale(database).id);
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].record.recordNumber, written[i].recordNumber);
    EXPECT_EQ(read[i].record.date, written[i].date);
    EXPECT_EQ(read[i].record.time, written[i].time);
    EXPECT_EQ(read[i].record.userId, written[i].userId);
    EXPECT_EQ(read[i].record.productId, written[i].productId);
    EXPECT_EQ(read[i].record.net, written[i].net);
    EXPECT_EQ(read[i].record.gross, written[i].gross);
    EXPECT_EQ(read[i].record.stable, written[i].stable);
  }
}

TEST_P(ArchiveStoreTest, TextsAreStoredAsTheyReadBesideTheirBytes) {
  ArchiveDatabase database(settings_);
  std::vector<ArchiveRecord> written = RecordsNumbered(1, 2);
  written[0].productId = QByteArray("M\xb9ka");
  written[1].productId = QByteArray("M\xc4\x85ka");  // the same word in UTF-8
  ArchiveRead(database, ReadOf(kScale, written));
  QSqlQuery query = database.Prepare(
      QStringLiteral("SELECT product_id, product_id_bytes, user_id_bytes FROM records ORDER BY position"));
  ArchiveDatabase::Run(query);
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toString(), QStringLiteral("Mąka"));
  EXPECT_EQ(query.value(1).toByteArray(), QByteArray("M\xb9ka"));
  EXPECT_TRUE(query.value(2).isNull()) << "an ASCII text's bytes are its text";
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toString(), QStringLiteral("Mąka"));
  EXPECT_TRUE(query.value(1).isNull()) << "UTF-8 bytes are their text";
}

TEST_P(ArchiveStoreTest, TextsThatReadAlikeButDifferInTheirBytesAreAConflict) {
  ArchiveDatabase database(settings_);
  std::vector<ArchiveRecord> first = RecordsNumbered(1, 2);
  first[1].productId = QByteArray("M\xb9ka");
  ArchiveRead(database, ReadOf(kScale, first));
  // Another byte where the first read had \xb9: in UTF-8 both are no text
  // and would read as the same replacement character.
  std::vector<ArchiveRecord> second = first;
  second[1].productId = QByteArray("M\xeaka");
  ReadToArchive read = ReadOf(kScale, second);
  read.encoding = "utf-8";
  const ImportCounts counts = ArchiveRead(database, read);
  EXPECT_EQ(counts.known, 1);
  EXPECT_EQ(counts.conflicting, 1);
  const ArchivedScale scale = OnlyScale(database);
  const std::vector<StoredRecord> records = ArchivedRecords(database, scale.id);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].record.productId, QByteArray("M\xeaka"));
  EXPECT_FALSE(VerifyChain(scale, records).firstBreak.has_value());
}

TEST_P(ArchiveStoreTest, ChangedRecordIsKeptBesideTheFirstAsAConflict) {
  ArchiveDatabase database(settings_);
  ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 10)));
  std::vector<ArchiveRecord> changed = RecordsNumbered(1, 10);
  changed[4].net += 1.0f;
  const ImportCounts counts = ArchiveRead(database, ReadOf(kScale, changed));
  EXPECT_EQ(counts.added, 0);
  EXPECT_EQ(counts.known, 9);
  EXPECT_EQ(counts.conflicting, 1);
  // The same changed read again brings nothing new.
  const ImportCounts again = ArchiveRead(database, ReadOf(kScale, changed));
  EXPECT_EQ(again.known, 10);
  EXPECT_EQ(again.conflicting, 0);

  const ArchivedScale scale = OnlyScale(database);
  EXPECT_EQ(scale.conflicts, 1);
  const std::vector<StoredRecord> records = ArchivedRecords(database, scale.id);
  ASSERT_EQ(records.size(), 11u);
  EXPECT_EQ(records[4].record.net, RecordsNumbered(5, 5)[0].net);
  EXPECT_FALSE(records[4].conflict);
  EXPECT_EQ(records[10].record.recordNumber, 5);
  EXPECT_EQ(records[10].record.net, changed[4].net);
  EXPECT_TRUE(records[10].conflict);
  EXPECT_FALSE(VerifyChain(scale, records).firstBreak.has_value());
}

TEST_P(ArchiveStoreTest, ScalesOfOtherTypeOrSerialNumberAreKeptApart) {
  ArchiveDatabase database(settings_);
  const ScaleIdentity otherSerial{kScale.type, kScale.serialNumber + 1};
  const ScaleIdentity otherType{QStringLiteral("PS 200"), kScale.serialNumber};
  for (const ScaleIdentity& scale : {kScale, otherSerial, otherType}) {
    EXPECT_EQ(ArchiveRead(database, ReadOf(scale, RecordsNumbered(1, 20))).added, 20);
  }
  EXPECT_EQ(ArchivedScales(database).size(), 3u);
  EXPECT_EQ(ScalesWithSerial(database, kScale.serialNumber).size(), 2u);
  EXPECT_EQ(ScalesWithSerial(database, otherSerial.serialNumber).size(), 1u);
}

// Every record row names the scale and the import that stored it, also
// across statements of many rows and imports of several scales.
TEST_P(ArchiveStoreTest, RecordsNameTheirScaleAndImport) {
  ArchiveDatabase database(settings_);
  const ScaleIdentity other{kScale.type, kScale.serialNumber + 1};
  ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 300)));
  ArchiveRead(database, ReadOf(other, RecordsNumbered(1, 10)));
  ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 600)));

  QSqlQuery query = database.Prepare(QStringLiteral(
      "SELECT s.serial_number, i.records_new, COUNT(*) FROM records r JOIN imports i ON i.id = r.import_id "
      "JOIN scales s ON s.id = r.scale_id AND s.id = i.scale_id GROUP BY s.serial_number, i.id, i.records_new "
      "ORDER BY i.id"));
  ArchiveDatabase::Run(query);
  std::vector<std::tuple<qlonglong, qlonglong, qlonglong>> rows;
  while (query.next())
    rows.emplace_back(query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong());
  const qlonglong serial = kScale.serialNumber;
  EXPECT_EQ(rows, (std::vector<std::tuple<qlonglong, qlonglong, qlonglong>>{
                      {serial, 300, 300}, {serial + 1, 10, 10}, {serial, 300, 300}}));
}

TEST_P(ArchiveStoreTest, ArchiveKeepsItsRecordsWhenOpenedAgain) {
  {
    ArchiveDatabase database(settings_);
    ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 5)));
  }
  ArchiveDatabase reopened(settings_);
  EXPECT_EQ(ArchiveRead(reopened, ReadOf(kScale, RecordsNumbered(1, 6))).known, 5);
}

// A record row written beside the archive's own code: scale 1, the given
// import, position and record number.
void InsertStrayRecord(ArchiveDatabase& database, qlonglong importId, qlonglong position, qlonglong number) {
  QSqlQuery insert = database.Prepare(QStringLiteral(
      "INSERT INTO records (scale_id, position, import_id, record_number, record_date, record_time, number, "
      "user_id, product_id, net, gross, tare, unit, decimals, stable, conflict, content_digest, link) "
      "VALUES (1, ?, ?, ?, '2024-01-01', '00:00:00', 0, '', '', 0, 0, 0, 4, 3, 1, 0, ?, ?)"));
  insert.addBindValue(position);
  insert.addBindValue(importId);
  insert.addBindValue(number);
  insert.addBindValue(QByteArray(32, 'd'));
  insert.addBindValue(QByteArray(32, 'l'));
  ArchiveDatabase::Run(insert);
}

TEST_P(ArchiveStoreTest, ImportRefusedHalfWayLeavesNothingOfItself) {
  ArchiveDatabase database(settings_);
  ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 5)));
  // A row in the place of the next import's second record: that import's
  // first statement stores one row, then is refused.
  InsertStrayRecord(database, 1, 7, 999);

  EXPECT_THROW(ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 10))), ArchiveError);
  const ArchivedScale scale = OnlyScale(database);
  EXPECT_EQ(scale.imports, 1);
  EXPECT_EQ(scale.recordCount, 5);
  std::vector<qlonglong> positions;
  for (const StoredRecord& stored : ArchivedRecords(database, scale.id)) positions.push_back(stored.position);
  EXPECT_EQ(positions, (std::vector<qlonglong>{1, 2, 3, 4, 5, 7}));
}

TEST_P(ArchiveStoreTest, RecordOfNoImportIsRefused) {
  ArchiveDatabase database(settings_);
  ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 5)));
  EXPECT_THROW(
      {
        WriteTransaction transaction(database);
        InsertStrayRecord(database, 99, 6, 999);
        transaction.Commit();
      },
      ArchiveError);
  EXPECT_EQ(ArchivedRecords(database, OnlyScale(database).id).size(), 5u);
}

std::string BackendCaseName(const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); }

INSTANTIATE_TEST_SUITE_P(Databases, ArchiveStoreTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendCaseName);

// A change made beside the archive's own code, straight in the database.
struct HandEdit {
  const char* name;
  const char* sql;     // on the scale's records; ? is the scale's id
  qlonglong brokenAt;  // archive position verification must name
  qint64 recordNamed;  // the record it names there; 0: none (records missing at the end)
};

const HandEdit kHandEdits[] = {
    {"net_mass_changed", "UPDATE records SET net = net + 1 WHERE scale_id = ? AND position = 7", 7, 7},
    {"user_changed", "UPDATE records SET user_id = 'ADMIN' WHERE scale_id = ? AND position = 3", 3, 3},
    {"date_changed", "UPDATE records SET record_date = '2020-01-01' WHERE scale_id = ? AND position = 9", 9, 9},
    {"record_removed", "DELETE FROM records WHERE scale_id = ? AND position = 5", 5, 6},
    {"last_record_removed", "DELETE FROM records WHERE scale_id = ? AND position = 10", 10, 0},
    {"link_rewritten", "UPDATE records SET link = content_digest WHERE scale_id = ? AND position = 2", 2, 2},
};

void PrintTo(const HandEdit& edit, std::ostream* out) { *out << edit.name; }

class ArchiveTamperTest : public ::testing::TestWithParam<std::tuple<Backend, HandEdit>> {};

TEST_P(ArchiveTamperTest, VerificationNamesTheFirstBrokenRecord) {
  const auto& [backend, edit] = GetParam();
  QTemporaryDir folder;
  ArchiveSettings settings;
  ZEFO_NEW_ARCHIVE_OR_SKIP(backend, folder, settings);
  ArchiveDatabase database(settings);
  ArchiveRead(database, ReadOf(kScale, RecordsNumbered(1, 10)));
  const qlonglong scaleId = OnlyScale(database).id;
  QSqlQuery change = database.Prepare(QString::fromLatin1(edit.sql));
  change.addBindValue(scaleId);
  ArchiveDatabase::Run(change);

  const ChainCheck check = VerifyChain(OnlyScale(database), ArchivedRecords(database, scaleId));
  ASSERT_TRUE(check.firstBreak.has_value());
  EXPECT_EQ(check.firstBreak->position, edit.brokenAt);
  if (edit.recordNamed == 0) {
    EXPECT_FALSE(check.firstBreak->record.has_value());
  } else {
    ASSERT_TRUE(check.firstBreak->record.has_value());
    EXPECT_EQ(check.firstBreak->record->recordNumber, edit.recordNamed);
    EXPECT_TRUE(DescribeBreak(*check.firstBreak).startsWith(QStringLiteral("record %1 ").arg(edit.recordNamed)));
  }
}

std::string TamperCaseName(const ::testing::TestParamInfo<std::tuple<Backend, HandEdit>>& info) {
  return BackendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(HandEdits, ArchiveTamperTest,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(kHandEdits)),
                         TamperCaseName);

}  // namespace
