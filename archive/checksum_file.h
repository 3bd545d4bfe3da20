#ifndef ZEFO_ARCHIVE_CHECKSUM_FILE_H
#define ZEFO_ARCHIVE_CHECKSUM_FILE_H

#include <QByteArray>
#include <QString>

// The line of FILE.sha256 for an exported FILE in sha256sum's format
// ("<hex>  <name>\n", the file's own name without its folder, escaped as
// sha256sum escapes it), so that `sha256sum -c FILE.sha256` run in that
// folder checks it. Throws ArchiveError when FILE cannot be read.
QByteArray ChecksumLineOf(const QString& file);

// Writes FILE.sha256 with that line beside FILE, replacing an older one.
// Throws ArchiveError when FILE cannot be read or the checksum file cannot
// be written. Returns the checksum file's path.
QString WriteChecksumFile(const QString& file);

#endif
