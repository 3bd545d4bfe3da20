// Host names and addresses for --eth, the same on every system once its
// own socket headers are in.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "cli_errors.h"
#include "host_lookup.h"
#include "host_lookup_session.h"

namespace zefocli {
namespace {

bool IsDottedAddress(const std::string& text) {
  in_addr address{};
  return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsIpv6Address(const std::string& text) {
  in6_addr address{};
  return ::inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// The first IPv4 address found, else the first IPv6 one: where a name has
// both, the module is reached as it always was.
std::string AddressText(const addrinfo* found) {
  const addrinfo* chosen = found;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET) {
      chosen = entry;
      break;
    }
  }
  char text[INET6_ADDRSTRLEN] = {};
  if (chosen->ai_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(chosen->ai_addr)->sin6_addr, text, sizeof text);
  } else {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(chosen->ai_addr)->sin_addr, text, sizeof text);
  }
  return text;
}

}  // namespace

std::string ResolveHost(const std::string& host) {
  const LookupSession session;
  if (IsDottedAddress(host)) return host;
  if (host.find(':') != std::string::npos) {
    if (IsIpv6Address(host)) return host;
    throw UsageError("'" + host + "' is no IPv6 address");
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (error != 0 || found == nullptr) {
    throw ConnectionError("cannot find the host " + host + ": " + LookupErrorText(error));
  }
  const std::string address = AddressText(found);
  ::freeaddrinfo(found);
  return address;
}

}  // namespace zefocli
