#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/net_socket.h"
#include "platform/socket_address.h"
#include "platform/system_error_text.h"
#include "platform/winsock_use.h"

namespace zefo {
namespace {

constexpr std::uintptr_t kNoSocket = ~std::uintptr_t{0};

SOCKET Native(std::uintptr_t handle) { return static_cast<SOCKET>(handle); }

SocketFailure FailureFrom(int code) {
  SocketFailure failure;
  failure.code = code;
  failure.words = SystemErrorText(static_cast<std::uint32_t>(code));
  switch (code) {
    case WSAECONNREFUSED:
      failure.kind = SocketFailureKind::refused;
      break;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      failure.kind = SocketFailureKind::noRoute;
      break;
    case WSAETIMEDOUT:
      failure.kind = SocketFailureKind::timedOut;
      break;
    default:
      failure.kind = SocketFailureKind::other;
  }
  return failure;
}

bool Fail(SocketFailure& failure) {
  failure = FailureFrom(::WSAGetLastError());
  return false;
}

sockaddr_in ToSockaddr(const Ipv4Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(endpoint.address);
  address.sin_port = htons(endpoint.port);
  return address;
}

bool SetBlocking(SOCKET socket, bool blocking) {
  u_long nonBlocking = blocking ? 0 : 1;
  return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

timeval TimevalOf(std::chrono::milliseconds span) {
  const auto count = std::max<std::chrono::milliseconds::rep>(span.count(), 0);
  return timeval{static_cast<long>(count / 1000), static_cast<long>((count % 1000) * 1000)};
}

// Waits for the end of a non-blocking connect: Windows reports a refused
// connection in the exception set, a made one in the write set.
bool FinishConnect(SOCKET socket, std::chrono::milliseconds limit, SocketFailure& failure) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      failure = FailureFrom(WSAETIMEDOUT);
      return false;
    }
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval timeout = TimevalOf(left);
    const int ready = ::select(0, nullptr, &writable, &failed, &timeout);
    if (ready < 0) return Fail(failure);
    if (ready > 0) break;
  }
  int pending = 0;
  int length = sizeof pending;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) != 0) {
    return Fail(failure);
  }
  if (pending != 0) {
    failure = FailureFrom(pending);
    return false;
  }
  return true;
}

bool SetIntOption(SOCKET socket, int level, int option, SocketFailure& failure) {
  const int on = 1;
  if (::setsockopt(socket, level, option, reinterpret_cast<const char*>(&on), sizeof on) != 0) return Fail(failure);
  return true;
}

// A datagram socket on the loopback connected to itself: a byte sent to it
// makes it readable for good, since nobody reads it.
SOCKET NewWakeSocket() {
  const SOCKET wake = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (wake == INVALID_SOCKET) return wake;
  sockaddr_in address = ToSockaddr(Ipv4Endpoint{INADDR_LOOPBACK, 0});
  int length = sizeof address;
  if (::bind(wake, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(wake, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::connect(wake, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = ::WSAGetLastError();
    ::closesocket(wake);
    ::WSASetLastError(error);
    return INVALID_SOCKET;
  }
  return wake;
}

}  // namespace

std::optional<std::uint32_t> ParseIpv4Address(const std::string& text) {
  const WinsockUse winsock;
  in_addr address{};
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::string Ipv4AddressText(std::uint32_t address) {
  const WinsockUse winsock;
  in_addr raw{};
  raw.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &raw, text, sizeof text);
  return text;
}

std::optional<NetEndpoint> ParseIpAddress(const std::string& text) {
  if (const auto ipv4 = ParseIpv4Address(text)) return NetEndpoint(*ipv4, 0);
  const WinsockUse winsock;
  NetEndpoint endpoint;
  endpoint.family = IpFamily::v6;
  if (::inet_pton(AF_INET6, text.c_str(), endpoint.ipv6.data()) != 1) return std::nullopt;
  return endpoint;
}

std::string IpAddressText(const NetEndpoint& endpoint) {
  if (endpoint.family == IpFamily::v4) return Ipv4AddressText(endpoint.ipv4);
  const WinsockUse winsock;
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET6, endpoint.ipv6.data(), text, sizeof text);
  return text;
}

int NotConnectedErrorCode() { return WSAENOTCONN; }
int InvalidArgumentErrorCode() { return WSAEINVAL; }

NetSocket::~NetSocket() { Close(); }

bool NetSocket::Create(SocketKind kind, SocketFailure& failure, IpFamily family) {
  Close();
  kind_ = kind;
  family_ = family;
  winsock_ = std::make_unique<WinsockUse>();
  const int domain = family == IpFamily::v6 ? AF_INET6 : AF_INET;
  const SOCKET socket =
      kind == SocketKind::tcp ? ::socket(domain, SOCK_STREAM, IPPROTO_TCP) : ::socket(domain, SOCK_DGRAM, IPPROTO_UDP);
  if (socket == INVALID_SOCKET) {
    Fail(failure);
    Close();
    return false;
  }
  socket_ = static_cast<std::uintptr_t>(socket);
  const SOCKET wake = NewWakeSocket();
  if (wake == INVALID_SOCKET) {
    Fail(failure);
    Close();
    return false;
  }
  wakeSocket_ = static_cast<std::uintptr_t>(wake);
  return true;
}

bool NetSocket::BindEphemeral(SocketFailure& failure) {
  NetEndpoint anyAddress;  // 0.0.0.0 or ::, port 0
  anyAddress.family = family_;
  const SocketAddress any = ToSocketAddress(anyAddress);
  if (::bind(Native(socket_), any.Get(), any.length) != 0) return Fail(failure);
  return true;
}

bool NetSocket::AllowBroadcast(SocketFailure& failure) {
  return SetIntOption(Native(socket_), SOL_SOCKET, SO_BROADCAST, failure);
}

bool NetSocket::DisableSendDelay(SocketFailure& failure) {
  return SetIntOption(Native(socket_), IPPROTO_TCP, TCP_NODELAY, failure);
}

bool NetSocket::LimitSendWait(std::chrono::milliseconds limit, SocketFailure& failure) {
  // A send that times out leaves the socket unusable; the transport closes it.
  const DWORD time = static_cast<DWORD>(limit.count());
  if (::setsockopt(Native(socket_), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&time), sizeof time) != 0) {
    return Fail(failure);
  }
  return true;
}

bool NetSocket::Connect(const NetEndpoint& remote, std::chrono::milliseconds limit, SocketFailure& failure) {
  const SOCKET socket = Native(socket_);
  const SocketAddress address = ToSocketAddress(remote);
  if (!SetBlocking(socket, false)) return Fail(failure);
  if (::connect(socket, address.Get(), address.length) != 0) {
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return Fail(failure);
    if (!FinishConnect(socket, limit, failure)) return false;
  }
  if (!SetBlocking(socket, true)) return Fail(failure);
  return true;
}

bool NetSocket::SendAll(std::string_view bytes, SocketFailure& failure) {
  while (!bytes.empty()) {
    const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    const int sent = ::send(Native(socket_), bytes.data(), length, 0);
    if (sent == SOCKET_ERROR) {
      if (::WSAGetLastError() == WSAEINTR) continue;
      return Fail(failure);
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool NetSocket::SendTo(std::string_view bytes, const NetEndpoint& to, SocketFailure& failure) {
  const SocketAddress address = ToSocketAddress(to);
  const int sent =
      ::sendto(Native(socket_), bytes.data(), static_cast<int>(bytes.size()), 0, address.Get(), address.length);
  if (sent == SOCKET_ERROR) return Fail(failure);
  return true;
}

bool NetSocket::ShutdownSend(SocketFailure& failure) {
  if (::shutdown(Native(socket_), SD_SEND) != 0) return Fail(failure);
  return true;
}

NetSocket::WaitEnd NetSocket::Wait(bool watchSocket, std::optional<std::chrono::milliseconds> limit) {
  const auto deadline = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(wakeSocket_), &readable);
    if (watchSocket) FD_SET(Native(socket_), &readable);
    timeval timeout{};
    if (limit) timeout = TimevalOf(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    const int ready = ::select(0, &readable, nullptr, nullptr, limit ? &timeout : nullptr);
    if (ready == SOCKET_ERROR && ::WSAGetLastError() == WSAEINTR) continue;
    if (ready == SOCKET_ERROR || FD_ISSET(Native(wakeSocket_), &readable)) return WaitEnd::woken;
    if (ready == 0) return WaitEnd::timedOut;
    if (watchSocket && FD_ISSET(Native(socket_), &readable)) return WaitEnd::readable;
  }
}

void NetSocket::Wake() {
  const char one = 1;
  // Once a byte waits there the socket stays readable; a failed send can
  // only mean the socket is closing.
  ::send(Native(wakeSocket_), &one, 1, 0);
}

// Winsock has no receive that a wake-up ends, so the wait stays a select
// over the socket and the wake-up socket.
NetSocket::Received NetSocket::ReceiveWithin(char* buffer, std::size_t size, std::chrono::milliseconds limit) {
  if (limit > std::chrono::milliseconds(0) && Wait(true, limit) != WaitEnd::readable) return Received{};
  return ReceiveFrom(buffer, size);
}

NetSocket::Received NetSocket::ReceiveFrom(char* buffer, std::size_t size) {
  Received received;
  const SOCKET socket = Native(socket_);
  // Only what is there now: the socket itself blocks.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval now{};
  if (::select(0, &readable, nullptr, nullptr, &now) == 0) return received;
  sockaddr_storage sender{};
  int senderLength = sizeof sender;
  const int length = ::recvfrom(socket, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0,
                                reinterpret_cast<sockaddr*>(&sender), &senderLength);
  if (length == SOCKET_ERROR) {
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return received;
    // A datagram larger than the buffer: Windows does not tell its full
    // length, only that it was cut, which a length past the buffer says.
    if (error == WSAEMSGSIZE && kind_ == SocketKind::udp) {
      received.status = ReceiveStatus::data;
      received.length = size + 1;
      received.from = FromSocketAddress(sender);
      return received;
    }
    received.status = ReceiveStatus::failed;
    received.failure = FailureFrom(error);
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
  if (socket_ != kNoSocket) ::closesocket(Native(socket_));
  if (wakeSocket_ != kNoSocket) ::closesocket(Native(wakeSocket_));
  socket_ = kNoSocket;
  wakeSocket_ = kNoSocket;
  winsock_.reset();
}

}  // namespace zefo
