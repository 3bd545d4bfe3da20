#include "arriving_records.h"

#include <algorithm>
#include <stdexcept>

#include "record_table.h"
#include "stored_records.h"

ArrivingRecords::ArrivingRecords(CZEFOScaleInterface& scale, std::int64_t announced, const std::string& encoding)
    : scale_(scale), announced_(announced), decoder_(encoding) {}

std::int64_t ArrivingRecords::AppendNew(RecordTable& table, const StabilityTexts& stability, const QLocale& locale,
                                        std::int64_t limit) {
  // Records are stored from index 1 up and never taken back during a read.
  received_ = std::max(received_, StoredRecordCount(scale_, announced_));
  const std::int64_t last = std::min(received_, appended_ + std::max<std::int64_t>(limit, 0));
  const std::int64_t first = appended_ + 1;
  for (std::int64_t index = first; index <= last; ++index) {
    try {
      AppendRecord(table, scale_.GetAlibiRecord(index), stability, locale, decoder_);
    } catch (const std::invalid_argument&) {
      ++unreadable_;
    }
  }
  appended_ = std::max(appended_, last);
  return last - first + 1;
}
