#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/net_socket.h"
#include "platform/socket_address.h"

namespace zefo {
namespace {

SocketFailure FailureFrom(int code) {
  SocketFailure failure;
  failure.code = code;
  failure.words = std::strerror(code);
  switch (code) {
    case ECONNREFUSED:
      failure.kind = SocketFailureKind::refused;
      break;
    case ENETUNREACH:
    case EHOSTUNREACH:
      failure.kind = SocketFailureKind::noRoute;
      break;
    case ETIMEDOUT:
      failure.kind = SocketFailureKind::timedOut;
      break;
    default:
      failure.kind = SocketFailureKind::other;
  }
  return failure;
}

bool Fail(SocketFailure& failure) {
  failure = FailureFrom(errno);
  return false;
}

bool SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// Waits for the end of a non-blocking connect; the socket's pending error
// tells how it ended.
bool FinishConnect(int fd, std::chrono::milliseconds limit, SocketFailure& failure) {
  const auto deadline = Clock::now() + limit;
  pollfd entry{fd, POLLOUT, 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      failure = FailureFrom(ETIMEDOUT);
      return false;
    }
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return Fail(failure);
  }
  int pending = 0;
  socklen_t length = sizeof pending;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return Fail(failure);
  if (pending != 0) {
    failure = FailureFrom(pending);
    return false;
  }
  return true;
}

bool SetIntOption(int fd, int level, int option, SocketFailure& failure) {
  const int on = 1;
  if (setsockopt(fd, level, option, &on, sizeof on) != 0) return Fail(failure);
  return true;
}

}  // namespace

std::optional<std::uint32_t> ParseIpv4Address(const std::string& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::string Ipv4AddressText(std::uint32_t address) {
  in_addr raw{};
  raw.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &raw, text, sizeof text);
  return text;
}

std::optional<NetEndpoint> ParseIpAddress(const std::string& text) {
  if (const auto ipv4 = ParseIpv4Address(text)) return NetEndpoint(*ipv4, 0);
  NetEndpoint endpoint;
  endpoint.family = IpFamily::v6;
  if (inet_pton(AF_INET6, text.c_str(), endpoint.ipv6.data()) != 1) return std::nullopt;
  return endpoint;
}

std::string IpAddressText(const NetEndpoint& endpoint) {
  if (endpoint.family == IpFamily::v4) return Ipv4AddressText(endpoint.ipv4);
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, endpoint.ipv6.data(), text, sizeof text);
  return text;
}

int NotConnectedErrorCode() { return ENOTCONN; }
int InvalidArgumentErrorCode() { return EINVAL; }

NetSocket::~NetSocket() { Close(); }

bool NetSocket::Create(SocketKind kind, SocketFailure& failure, IpFamily family) {
  Close();
  kind_ = kind;
  family_ = family;
  const int domain = family == IpFamily::v6 ? AF_INET6 : AF_INET;
  fd_ = kind == SocketKind::tcp ? socket(domain, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP)
                                : socket(domain, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd_ < 0) return Fail(failure);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    Fail(failure);
    Close();
    return false;
  }
  return true;
}

bool NetSocket::BindEphemeral(SocketFailure& failure) {
  NetEndpoint anyAddress;  // 0.0.0.0 or ::, port 0
  anyAddress.family = family_;
  const SocketAddress any = ToSocketAddress(anyAddress);
  if (bind(fd_, any.Get(), any.length) != 0) return Fail(failure);
  return true;
}

bool NetSocket::AllowBroadcast(SocketFailure& failure) { return SetIntOption(fd_, SOL_SOCKET, SO_BROADCAST, failure); }

bool NetSocket::DisableSendDelay(SocketFailure& failure) {
  return SetIntOption(fd_, IPPROTO_TCP, TCP_NODELAY, failure);
}

bool NetSocket::LimitSendWait(std::chrono::milliseconds limit, SocketFailure& failure) {
  timeval time{};
  time.tv_sec = static_cast<time_t>(limit.count() / 1000);
  time.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
  if (setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof time) != 0) return Fail(failure);
  return true;
}

bool NetSocket::Connect(const NetEndpoint& remote, std::chrono::milliseconds limit, SocketFailure& failure) {
  const SocketAddress address = ToSocketAddress(remote);
  if (!SetBlocking(fd_, false)) return Fail(failure);
  if (connect(fd_, address.Get(), address.length) != 0) {
    if (errno != EINPROGRESS) return Fail(failure);
    if (!FinishConnect(fd_, limit, failure)) return false;
  }
  if (!SetBlocking(fd_, true)) return Fail(failure);
  return true;
}

bool NetSocket::SendAll(std::string_view bytes, SocketFailure& failure) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      // The send wait's limit passed with no byte taken.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        failure = FailureFrom(ETIMEDOUT);
        return false;
      }
      return Fail(failure);
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool NetSocket::SendTo(std::string_view bytes, const NetEndpoint& to, SocketFailure& failure) {
  const SocketAddress address = ToSocketAddress(to);
  for (;;) {
    const ssize_t sent = sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, address.Get(), address.length);
    if (sent >= 0) return true;
    if (errno != EINTR) return Fail(failure);
  }
}

bool NetSocket::ShutdownSend(SocketFailure& failure) {
  if (shutdown(fd_, SHUT_WR) != 0) return Fail(failure);
  return true;
}

NetSocket::WaitEnd NetSocket::Wait(bool watchSocket, std::optional<std::chrono::milliseconds> limit) {
  pollfd entries[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
  const auto deadline = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  for (;;) {
    int timeoutMs = -1;
    if (limit) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const int ready = poll(entries, watchSocket ? 2 : 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || entries[0].revents != 0) return WaitEnd::woken;
    if (ready == 0) return WaitEnd::timedOut;
    if (entries[1].revents != 0) return WaitEnd::readable;
  }
}

void NetSocket::Wake() {
  const std::uint64_t one = 1;
  // A full counter still wakes every waiter, so the result does not matter.
  [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
  // A receive blocked in ReceiveWithin watches no wake-up: shutting the
  // receiving side ends it (an unconnected UDP socket reports ENOTCONN, and
  // is shut all the same).
  shutdown(fd_, SHUT_RD);
}

NetSocket::Received NetSocket::ReceiveFrom(char* buffer, std::size_t size) { return Receive(buffer, size, false); }

NetSocket::Received NetSocket::ReceiveWithin(char* buffer, std::size_t size, std::chrono::milliseconds limit) {
  if (limit <= std::chrono::milliseconds(0)) return Receive(buffer, size, false);
  if (limit != receiveLimit_) {
    // Set only when it changes: a reader asks with the same limit again and again.
    timeval time{};
    time.tv_sec = static_cast<time_t>(limit.count() / 1000);
    time.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time) != 0) {
      Received received;
      received.status = ReceiveStatus::failed;
      received.failure = FailureFrom(errno);
      return received;
    }
    receiveLimit_ = limit;
  }
  return Receive(buffer, size, true);
}

NetSocket::Received NetSocket::Receive(char* buffer, std::size_t size, bool wait) {
  Received received;
  sockaddr_storage sender{};
  socklen_t senderLength = sizeof sender;
  // Datagrams report their full length, so that callers can tell a cut one.
  const int flags = (wait ? 0 : MSG_DONTWAIT) | (kind_ == SocketKind::udp ? MSG_TRUNC : 0);
  ssize_t length;
  do {
    length = recvfrom(fd_, buffer, size, flags, reinterpret_cast<sockaddr*>(&sender), &senderLength);
  } while (length < 0 && errno == EINTR);
  if (length < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return received;
    received.status = ReceiveStatus::failed;
    received.failure = FailureFrom(errno);
    return received;
  }
  if (length == 0 && kind_ == SocketKind::tcp) {
    received.status = ReceiveStatus::closed;
    return received;
  }
  received.status = ReceiveStatus::data;
  received.length = static_cast<std::size_t>(length);
  received.from = FromSocketAddress(sender);
  return received;
}

void NetSocket::Close() {
  if (fd_ >= 0) close(fd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  fd_ = -1;
  wakeFd_ = -1;
  receiveLimit_ = std::chrono::milliseconds(0);
}

}  // namespace zefo
