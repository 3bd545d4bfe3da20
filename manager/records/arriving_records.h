#ifndef ZEFO_MANAGER_ARRIVING_RECORDS_H
#define ZEFO_MANAGER_ARRIVING_RECORDS_H

#include <QLocale>
#include <cstdint>
#include <string>

#include "record_reading.h"
#include "zefoscale.h"

class RecordTable;

// The records a running read has stored so far, appended to a table in the
// order they arrived, for a look at them before the read ends. Once the read
// ends the table is filled anew (RecordFiller), in the listing's order.
class ArrivingRecords {
 public:
  // The records' texts are read in `encoding` (ScaleTextDecoder).
  ArrivingRecords(CZEFOScaleInterface& scale, std::int64_t announced, const std::string& encoding = "auto");

  // Appends up to `limit` records stored since the last call; returns how
  // many it handled. A record that cannot be read is counted and skipped.
  std::int64_t AppendNew(RecordTable& table, const StabilityTexts& stability, const QLocale& locale,
                         std::int64_t limit);
  // The records the library had stored at the last call.
  std::int64_t Received() const { return received_; }
  std::int64_t Unreadable() const { return unreadable_; }

 private:
  CZEFOScaleInterface& scale_;
  std::int64_t announced_;
  std::int64_t received_ = 0;
  std::int64_t appended_ = 0;  // records handled: 1 to this number
  std::int64_t unreadable_ = 0;
  ScaleTextDecoder decoder_;
};

#endif
