#ifndef ZEFO_TOOLS_CLI_HOST_LOOKUP_H
#define ZEFO_TOOLS_CLI_HOST_LOOKUP_H

#include <string>

namespace zefocli {

// The library takes IPv4 and IPv6 addresses only: a host name is looked up
// here (its IPv4 address first), an address returned as it is. UsageError
// for a text with ':' that is no IPv6 address, ConnectionError for a host
// that cannot be found.
std::string ResolveHost(const std::string& host);

}  // namespace zefocli

#endif
