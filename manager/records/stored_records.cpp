#include "stored_records.h"

#include <stdexcept>

namespace {

bool IsStored(CZEFOScaleInterface& scale, std::int64_t index) {
  try {
    scale.GetAlibiRecord(index);
  } catch (const std::out_of_range&) {
    return false;
  } catch (const std::invalid_argument&) {
    // A stored line that does not read as a record is still stored.
  }
  return true;
}

}  // namespace

std::int64_t StoredRecordCount(CZEFOScaleInterface& scale, std::int64_t announced) {
  // Records are stored from index 1 up without gaps: search for the end.
  std::int64_t stored = 0;
  std::int64_t above = announced + 1;  // lowest index known not to be stored
  while (above - stored > 1) {
    const std::int64_t middle = stored + (above - stored) / 2;
    if (IsStored(scale, middle)) {
      stored = middle;
    } else {
      above = middle;
    }
  }
  return stored;
}
