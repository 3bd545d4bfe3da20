#ifndef ZEFO_PLATFORM_SYSTEM_ERROR_TEXT_H
#define ZEFO_PLATFORM_SYSTEM_ERROR_TEXT_H

#include <cstdint>
#include <string>

namespace zefo {

// The system's own words for one of its error codes (GetLastError or
// WSAGetLastError on Windows), without the trailing line end.
std::string SystemErrorText(std::uint32_t code);

}  // namespace zefo

#endif
