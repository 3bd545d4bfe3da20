#pragma once

#include <stdexcept>
#include <string>

namespace zefosim {

// "<where>: <what>: <the system's words for errno>", read at the point of failure.
std::runtime_error systemError(const std::string& where, const std::string& what, int error);

}  // namespace zefosim
