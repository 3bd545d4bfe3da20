#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unique_fd.h"

namespace zefosim {

// An IPv4 address text and a port as a socket address; throws for a text that
// is not a dotted address.
sockaddr_in makeAddress(const std::string& address, std::uint16_t port);
std::string describe(const sockaddr_in& address);  // "127.0.0.1:5001"

// A socket of the given type bound to address:port, non-blocking.
UniqueFd bindSocket(int type, const sockaddr_in& address);
std::uint16_t boundPort(int fd);

// One datagram into `buffer`, its sender into `sender`; empty when the
// receive failed.
std::optional<std::string_view> receiveDatagram(int fd, std::vector<char>& buffer, sockaddr_in& sender);

}  // namespace zefosim
