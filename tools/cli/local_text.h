#ifndef ZEFO_TOOLS_CLI_LOCAL_TEXT_H
#define ZEFO_TOOLS_CLI_LOCAL_TEXT_H

#include <string>

namespace zefocli {

// The library's texts are in the system's 8-bit encoding; files get UTF-8.
// A null text is empty.
std::string Utf8OfLocal(const char* text);

}  // namespace zefocli

#endif
