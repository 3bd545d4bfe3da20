#ifndef ZEFO_PLATFORM_SECURE_WIPE_H
#define ZEFO_PLATFORM_SECURE_WIPE_H

#include <cstddef>

namespace zefo {

// Overwrites the bytes with zeros in a way the compiler may not leave out,
// even when the memory is never read again.
void SecureWipe(void* bytes, std::size_t size);

}  // namespace zefo

#endif
