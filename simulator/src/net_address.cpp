#include "net_address.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "system_error.h"
#include "unique_fd.h"

namespace zefosim {

bool SocketAddress::sameAs(const SocketAddress& other) const {
  if (storage.ss_family != other.storage.ss_family) return false;
  if (storage.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(storage);
    const auto& b = reinterpret_cast<const sockaddr_in6&>(other.storage);
    return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
  }
  const auto& a = reinterpret_cast<const sockaddr_in&>(storage);
  const auto& b = reinterpret_cast<const sockaddr_in&>(other.storage);
  return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

SocketAddress makeAddress(const std::string& address, std::uint16_t port) {
  SocketAddress result;
  auto& v4 = reinterpret_cast<sockaddr_in&>(result.storage);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(result.storage);
  if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    result.length = sizeof v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    result.length = sizeof v6;
  } else {
    throw std::runtime_error(address + ": not an IPv4 or IPv6 address");
  }
  return result;
}

std::string hostAndPort(const std::string& address, std::uint16_t port) {
  const bool ipv6 = address.find(':') != std::string::npos;
  return (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::string describe(const SocketAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.storage.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address.storage);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return hostAndPort(text, ntohs(v6.sin6_port));
  }
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(address.storage);
  inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  return hostAndPort(text, ntohs(v4.sin_port));
}

UniqueFd bindSocket(int type, const SocketAddress& address) {
  const auto where = describe(address);
  UniqueFd fd(::socket(address.storage.ss_family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) throw systemError(where, "socket", errno);
  const int on = 1;
  if (type == SOCK_STREAM && ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    throw systemError(where, "SO_REUSEADDR", errno);
  }
  if (::bind(fd.get(), address.get(), address.length) != 0) throw systemError(where, "bind", errno);
  return fd;
}

std::uint16_t boundPort(int fd) {
  SocketAddress address;
  if (::getsockname(fd, address.get(), &address.length) != 0) throw systemError("socket", "getsockname", errno);
  return address.storage.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(address.storage).sin6_port)
                                               : ntohs(reinterpret_cast<const sockaddr_in&>(address.storage).sin_port);
}

std::optional<std::string_view> receiveDatagram(int fd, std::vector<char>& buffer, SocketAddress& sender) {
  sender = {};
  const auto n = ::recvfrom(fd, buffer.data(), buffer.size(), 0, sender.get(), &sender.length);
  if (n < 0) return std::nullopt;
  return std::string_view(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace zefosim
