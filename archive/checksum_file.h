#ifndef ZEFO_ARCHIVE_CHECKSUM_FILE_H
#define ZEFO_ARCHIVE_CHECKSUM_FILE_H

#include <QString>

// Writes FILE.sha256 beside an exported FILE in sha256sum's format
// ("<hex>  <name>\n", the file's own name without its folder), so that
// `sha256sum -c FILE.sha256` run in that folder checks it. Replaces an
// older one. Throws ArchiveError when FILE cannot be read or the checksum
// file cannot be written. Returns the checksum file's path.
QString WriteChecksumFile(const QString& file);

#endif
