#ifndef ZEFO_PLATFORM_REGULAR_FILE_H
#define ZEFO_PLATFORM_REGULAR_FILE_H

#include <cstddef>
#include <string>

namespace zefo {

// Reads a regular file into `bytes`, at most `limit` + 1 bytes of it: more
// than `limit` tells the caller the file is larger, without reading it all.
// Anything else is refused without waiting on it: a FIFO (whose opening
// would wait for a writer), a device, a folder. False with the reason in
// `failure`, one line that calls the file `name` ("the firmware file
// /tmp/a.hex").
bool ReadRegularFile(const std::string& path, const std::string& name, std::size_t limit, std::string& bytes,
                     std::string& failure);

}  // namespace zefo

#endif
