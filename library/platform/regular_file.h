#ifndef ZEFO_PLATFORM_REGULAR_FILE_H
#define ZEFO_PLATFORM_REGULAR_FILE_H

#include <cstddef>
#include <string>

namespace zefo {

// Reads the whole of a regular file of at most `limit` bytes into `bytes`.
// Anything else is refused without waiting on it or reading it through: a
// FIFO (whose opening would wait for a writer), a device, a folder, or a
// file larger than `limit`. False with the reason in `failure`, one line
// that calls the file `name` ("the firmware file /tmp/a.hex").
bool ReadRegularFile(const std::string& path, const std::string& name, std::size_t limit, std::string& bytes,
                     std::string& failure);

}  // namespace zefo

#endif
