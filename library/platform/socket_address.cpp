#include "platform/socket_address.h"

#include <cstring>

namespace zefo {

SocketAddress ToSocketAddress(const NetEndpoint& endpoint) {
  SocketAddress address;
  if (endpoint.family == IpFamily::v6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address.storage);
    v6.sin6_family = AF_INET6;
    std::memcpy(&v6.sin6_addr, endpoint.ipv6.data(), endpoint.ipv6.size());
    v6.sin6_port = htons(endpoint.port);
    address.length = sizeof v6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address.storage);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(endpoint.ipv4);
    v4.sin_port = htons(endpoint.port);
    address.length = sizeof v4;
  }
  return address;
}

NetEndpoint FromSocketAddress(const sockaddr_storage& storage) {
  NetEndpoint endpoint;
  if (storage.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(storage);
    endpoint.family = IpFamily::v6;
    std::memcpy(endpoint.ipv6.data(), &v6.sin6_addr, endpoint.ipv6.size());
    endpoint.port = ntohs(v6.sin6_port);
  } else {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(storage);
    endpoint.ipv4 = ntohl(v4.sin_addr.s_addr);
    endpoint.port = ntohs(v4.sin_port);
  }
  return endpoint;
}

}  // namespace zefo
