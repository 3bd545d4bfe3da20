#ifndef ZEFO_TOOLS_CLI_HOST_LOOKUP_H
#define ZEFO_TOOLS_CLI_HOST_LOOKUP_H

#include <string>

namespace zefocli {

// The library takes dotted IPv4 addresses only: a host name is looked up
// here, a dotted address returned as it is. ConnectionError for a host that
// cannot be found.
std::string ResolveHost(const std::string& host);

}  // namespace zefocli

#endif
