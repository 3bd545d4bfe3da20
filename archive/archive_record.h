#ifndef ZEFO_ARCHIVE_ARCHIVE_RECORD_H
#define ZEFO_ARCHIVE_ARCHIVE_RECORD_H

#include <QString>
#include <cstdint>

#include "zefoscale.h"

// One alibi record as the archive keeps it: every field the library hands
// over, the texts already in Unicode. The masses stay the library's floats,
// so that no rounding changes what the scale wrote.
struct ArchiveRecord {
  std::int64_t recordNumber = 0;
  QString date;
  QString time;
  std::int32_t number = 0;
  QString userId;
  QString productId;
  float net = 0;
  float gross = 0;
  float tare = 0;
  std::int32_t unit = 0;
  std::int16_t decimals = 0;
  bool stable = false;
};

// Which scale a read came from: type and serial number of the listing's header.
struct ScaleIdentity {
  QString type;
  std::int32_t serialNumber = 0;
};

// The library's record, its 8-bit texts read in the system's encoding.
ArchiveRecord ArchiveRecordOf(const AlibiRecord& record);

#endif
