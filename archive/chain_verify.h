#ifndef ZEFO_ARCHIVE_CHAIN_VERIFY_H
#define ZEFO_ARCHIVE_CHAIN_VERIFY_H

#include <QString>
#include <optional>

#include "archive_queries.h"

// Where a scale's chain breaks first.
struct ChainBreak {
  qlonglong position = 0;               // in archive order, from 1
  std::optional<ArchiveRecord> record;  // none when records are missing at the end
  QString reason;
};

struct ChainCheck {
  qlonglong checked = 0;
  std::optional<ChainBreak> firstBreak;
};

// Recomputes the scale's chain from its archived records and compares every
// link, the positions and the chain's end that the scale's row holds.
ChainCheck VerifyChain(const ArchivedScale& scale, const std::vector<StoredRecord>& records);

// "record 17 of 2024-06-28 16:45:00 (archive position 3): its content was changed"
QString DescribeBreak(const ChainBreak& broken);

#endif
