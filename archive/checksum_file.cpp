#include "checksum_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "archive_settings.h"

QString WriteChecksumFile(const QString& file) {
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) {
    throw ArchiveError("cannot read " + file.toStdString() +
                       " to make its checksum: " + source.errorString().toStdString());
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&source)) {
    throw ArchiveError("cannot read " + file.toStdString() +
                       " to make its checksum: " + source.errorString().toStdString());
  }
  const QString checksumPath = file + QStringLiteral(".sha256");
  QSaveFile checksum(checksumPath);
  const QByteArray line = hash.result().toHex() + "  " + QFileInfo(file).fileName().toUtf8() + '\n';
  if (!checksum.open(QIODevice::WriteOnly) || checksum.write(line) != line.size() || !checksum.commit()) {
    throw ArchiveError("cannot write " + checksumPath.toStdString() + ": " + checksum.errorString().toStdString());
  }
  return checksumPath;
}
