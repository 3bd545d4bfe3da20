#ifndef ZEFO_ARCHIVE_ARCHIVE_RECORD_H
#define ZEFO_ARCHIVE_ARCHIVE_RECORD_H

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "zefoscale.h"

// One alibi record as the archive keeps it: every field the library hands
// over, the texts as the bytes the scale sent (in whatever code page it was
// set up with) and the masses as the library's floats, so that neither a
// decoding nor a rounding changes what the scale wrote. What the texts read
// as is decided where they are shown (ScaleTextDecoder).
struct ArchiveRecord {
  std::int64_t recordNumber = 0;
  QByteArray date;
  QByteArray time;
  std::int32_t number = 0;
  QByteArray userId;
  QByteArray productId;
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

// The library's record, its texts' bytes copied as they are.
ArchiveRecord ArchiveRecordOf(const AlibiRecord& record);

// The archived record as the library hands records over, for the code that
// reads them: its texts point into `record`, which must outlive it.
AlibiRecord AlibiRecordOf(const ArchiveRecord& record);

#endif
