#include <string.h>

#include "platform/secure_wipe.h"

namespace zefo {

void SecureWipe(void* bytes, std::size_t size) { ::explicit_bzero(bytes, size); }

}  // namespace zefo
