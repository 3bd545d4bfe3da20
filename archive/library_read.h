#ifndef ZEFO_ARCHIVE_LIBRARY_READ_H
#define ZEFO_ARCHIVE_LIBRARY_READ_H

#include <cstdint>

#include "archive_import.h"
#include "scale_text_decoder.h"
#include "zefoscale.h"

// What the library holds after a read that ended with status 1, ready to
// archive: the scale from the listing's header, the records from index
// `count` down to 1 (the table's order, oldest first). Records the library
// cannot split are left out and counted in `unreadable`. The scale's type
// and the column header are read through `decoder`, which the import then
// uses for the records' text columns too.
ReadToArchive ReadFromLibrary(CZEFOScaleInterface& scale, std::int64_t count, std::int64_t& unreadable,
                              ScaleTextDecoder& decoder);

#endif
