#ifndef ZEFO_MANAGER_STORED_RECORDS_H
#define ZEFO_MANAGER_STORED_RECORDS_H

#include <cstdint>

#include "zefoscale.h"

// How many records a read that ended part-way left in the library: indices
// 1 to that number answer GetAlibiRecord (readable or not), the next one
// throws std::out_of_range. At most `announced`; a few dozen fetches even
// for a million records.
std::int64_t StoredRecordCount(CZEFOScaleInterface& scale, std::int64_t announced);

#endif
