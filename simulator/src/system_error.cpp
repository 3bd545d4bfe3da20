#include "system_error.h"

#include <cstring>

namespace zefosim {

std::runtime_error systemError(const std::string& where, const std::string& what, int error) {
  return std::runtime_error(where + ": " + what + ": " + std::strerror(error));
}

}  // namespace zefosim
