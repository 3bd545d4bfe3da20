#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unique_fd.h"
#include "zefosim/virtual_scale.h"  // hostAndPort

namespace zefosim {

// An IPv4 or IPv6 socket address with its length.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
  // The same family, address and port.
  bool sameAs(const SocketAddress& other) const;
};

// An IPv4 or IPv6 address text (without brackets) and a port as a socket
// address; throws for a text that is neither.
SocketAddress makeAddress(const std::string& address, std::uint16_t port);
std::string describe(const SocketAddress& address);  // "127.0.0.1:5001", "[::1]:5001"

// A socket of the given type bound to address:port, non-blocking.
UniqueFd bindSocket(int type, const SocketAddress& address);
std::uint16_t boundPort(int fd);

// One datagram into `buffer`, its sender into `sender`; empty when the
// receive failed.
std::optional<std::string_view> receiveDatagram(int fd, std::vector<char>& buffer, SocketAddress& sender);

}  // namespace zefosim
