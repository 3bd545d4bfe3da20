#ifndef ZEFO_PLATFORM_SOCKET_ADDRESS_H
#define ZEFO_PLATFORM_SOCKET_ADDRESS_H

// The system's socket address of an endpoint, IPv4 or IPv6, and back: the
// same code on every system once its own socket headers are in.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "platform/net_socket.h"

namespace zefo {

// A socket address of either family, with its length for the socket calls.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

SocketAddress ToSocketAddress(const NetEndpoint& endpoint);
NetEndpoint FromSocketAddress(const sockaddr_storage& storage);

}  // namespace zefo

#endif
