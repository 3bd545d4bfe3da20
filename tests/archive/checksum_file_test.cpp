// The checksum beside an exported file, checked by sha256sum itself.
#include "checksum_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "archive_settings.h"

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

int Sha256sumCheck(const QString& folder, const QString& checksumFile) {
  QProcess check;
  check.setWorkingDirectory(folder);
  check.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), QStringLiteral("--strict"), checksumFile});
  if (!check.waitForFinished(60000)) return -1;
  return check.exitCode();
}

TEST(ChecksumFileTest, Sha256sumAcceptsItAndNoticesAChange) {
  QTemporaryDir folder;
  const QString csv = folder.filePath(QStringLiteral("zapis wag;2024.csv"));
  WriteFile(csv, "RecID;Net;\r\n1;12,5;\r\n");
  const QString checksum = WriteChecksumFile(csv);
  EXPECT_EQ(checksum, csv + QStringLiteral(".sha256"));
  QFile written(checksum);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray line = written.readAll();
  EXPECT_TRUE(line.endsWith("  zapis wag;2024.csv\n")) << line.constData();
  EXPECT_EQ(line.indexOf("  "), 64);

  EXPECT_EQ(Sha256sumCheck(folder.path(), QStringLiteral("zapis wag;2024.csv.sha256")), 0);
  WriteFile(csv, "RecID;Net;\r\n1;13,5;\r\n");
  EXPECT_NE(Sha256sumCheck(folder.path(), QStringLiteral("zapis wag;2024.csv.sha256")), 0);
}

// Names sha256sum writes escaped: a line end or a backslash in the name
// would otherwise cut the line or be read as an escape.
TEST(ChecksumFileTest, Sha256sumAcceptsNamesItEscapes) {
  for (const char* name : {"two\nlines.csv", "back\\slash.csv", "carriage\rreturn.csv"}) {
    QTemporaryDir folder;
    const QString csv = folder.filePath(QString::fromUtf8(name));
    WriteFile(csv, "RecID;Net;\r\n1;12,5;\r\n");
    const QString checksum = WriteChecksumFile(csv);
    QFile written(checksum);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith('\\')) << name;
    EXPECT_EQ(Sha256sumCheck(folder.path(), QFileInfo(checksum).fileName()), 0) << name;
  }
}

TEST(ChecksumFileTest, MissingFileIsAnError) {
  QTemporaryDir folder;
  EXPECT_THROW(WriteChecksumFile(folder.filePath(QStringLiteral("none.csv"))), ArchiveError);
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("none.csv.sha256"))));
}

}  // namespace
