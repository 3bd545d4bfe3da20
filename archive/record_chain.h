#ifndef ZEFO_ARCHIVE_RECORD_CHAIN_H
#define ZEFO_ARCHIVE_RECORD_CHAIN_H

#include <QByteArray>

#include "archive_record.h"

// The tamper evidence of the archive: each scale's records form a chain in
// archive order, every link the SHA-256 (hex) of the previous link and the
// record's canonical text. Changing, removing or reordering a record breaks
// every link from it on.

// Every field in a fixed order, '|' between them, texts with '\' and '|'
// escaped so that no two records share a text; masses in the shortest form
// that reads back as the same float.
QByteArray CanonicalText(const ArchiveRecord& record);

// The link before a scale's first record: the scale's identity hashed, so
// that records moved to another scale break the chain too.
QByteArray ChainStart(const ScaleIdentity& scale);

QByteArray NextLink(const QByteArray& previousLink, const QByteArray& canonicalText);

// The SHA-256 (hex) of the canonical text alone: what tells two records of
// the same key apart.
QByteArray ContentDigest(const QByteArray& canonicalText);

#endif
