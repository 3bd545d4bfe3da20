#include <windows.h>

#include "platform/secure_wipe.h"

namespace zefo {

void SecureWipe(void* bytes, std::size_t size) { ::SecureZeroMemory(bytes, size); }

}  // namespace zefo
