#include "checksum_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "archive_settings.h"
#include "checksum_line.h"
#include "sha256.h"

QByteArray ChecksumLineOf(const QString& file) {
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) {
    throw ArchiveError("cannot read " + file.toStdString() +
                       " to make its checksum: " + source.errorString().toStdString());
  }
  Sha256 hash;
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 got = source.read(chunk.data(), chunk.size());
    if (got < 0) {
      throw ArchiveError("cannot read " + file.toStdString() +
                         " to make its checksum: " + source.errorString().toStdString());
    }
    if (got == 0) break;
    hash.Add(QByteArrayView(chunk.constData(), got));
  }
  const std::string line = ChecksumLine(HexOf(hash.Finish()).toStdString(), QFileInfo(file).fileName().toStdString());
  return QByteArray::fromStdString(line);
}

QString WriteChecksumFile(const QString& file) {
  const QByteArray line = ChecksumLineOf(file);
  const QString checksumPath = file + QStringLiteral(".sha256");
  QSaveFile checksum(checksumPath);
  if (!checksum.open(QIODevice::WriteOnly) || checksum.write(line) != line.size() || !checksum.commit()) {
    throw ArchiveError("cannot write " + checksumPath.toStdString() + ": " + checksum.errorString().toStdString());
  }
  return checksumPath;
}
