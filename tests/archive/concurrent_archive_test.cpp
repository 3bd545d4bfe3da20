// Two stations archiving reads of the same scale at the same moment, each
// in a process of its own: nothing lost, nothing stored twice, one chain.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "archive_backends.h"
#include "archive_database.h"
#include "archive_queries.h"
#include "chain_verify.h"

namespace {

QStringList WriterArguments(const ArchiveSettings& settings, qint64 first, qint64 last, int reads) {
  QStringList arguments;
  if (settings.kind == ArchiveSettings::Kind::PostgreSQL) {
    arguments = {
        QStringLiteral("postgresql"), settings.host, QString::number(settings.port), settings.database, settings.user,
        settings.passwordFile};
  } else {
    arguments = {QStringLiteral("sqlite"), settings.file};
  }
  return arguments + QStringList{QString::number(first), QString::number(last), QString::number(reads)};
}

class ConcurrentArchiveTest : public ::testing::TestWithParam<Backend> {};

TEST_P(ConcurrentArchiveTest, TwoProcessesLoseNothingAndStoreNothingTwice) {
  QTemporaryDir folder;
  ArchiveSettings settings;
  ZEFO_NEW_ARCHIVE_OR_SKIP(GetParam(), folder, settings);
  constexpr int kReads = 4;
  QProcess stations[2];
  stations[0].start(QStringLiteral(ZEFO_ARCHIVE_WRITER), WriterArguments(settings, 1, 600, kReads));
  stations[1].start(QStringLiteral(ZEFO_ARCHIVE_WRITER), WriterArguments(settings, 401, 1000, kReads));

  qint64 added = 0;
  qint64 imports = 0;
  const QRegularExpression countsLine(QStringLiteral("^added (\\d+) known (\\d+) conflicting (\\d+)$"));
  for (QProcess& station : stations) {
    ASSERT_TRUE(station.waitForFinished(300000));
    const QString errors = QString::fromLocal8Bit(station.readAllStandardError());
    ASSERT_EQ(station.exitCode(), 0) << errors.toStdString();
    for (const QString& line :
         QString::fromLocal8Bit(station.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
      const QRegularExpressionMatch match = countsLine.match(line);
      ASSERT_TRUE(match.hasMatch()) << line.toStdString();
      added += match.captured(1).toLongLong();
      EXPECT_EQ(match.captured(1).toLongLong() + match.captured(2).toLongLong(), 600) << line.toStdString();
      EXPECT_EQ(match.captured(3), QStringLiteral("0")) << line.toStdString();
      ++imports;
    }
  }
  EXPECT_EQ(imports, 2 * kReads);
  EXPECT_EQ(added, 1000);

  ArchiveDatabase database(settings);
  const std::vector<ArchivedScale> scales = ArchivedScales(database);
  ASSERT_EQ(scales.size(), 1u);
  EXPECT_EQ(scales[0].imports, 2 * kReads);
  const std::vector<StoredRecord> records = ArchivedRecords(database, scales[0].id);
  ASSERT_EQ(records.size(), 1000u);
  std::vector<bool> seen(1001, false);
  for (const StoredRecord& stored : records) {
    ASSERT_GE(stored.record.recordNumber, 1);
    ASSERT_LE(stored.record.recordNumber, 1000);
    EXPECT_FALSE(seen[static_cast<std::size_t>(stored.record.recordNumber)]) << stored.record.recordNumber;
    seen[static_cast<std::size_t>(stored.record.recordNumber)] = true;
  }
  const ChainCheck check = VerifyChain(scales[0], records);
  EXPECT_FALSE(check.firstBreak.has_value()) << DescribeBreak(*check.firstBreak).toStdString();
}

std::string BackendCaseName(const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); }

INSTANTIATE_TEST_SUITE_P(Databases, ConcurrentArchiveTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendCaseName);

}  // namespace
