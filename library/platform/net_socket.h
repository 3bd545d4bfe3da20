#ifndef ZEFO_PLATFORM_NET_SOCKET_H
#define ZEFO_PLATFORM_NET_SOCKET_H

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/winsock_use.h"
#endif

namespace zefo {

// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  bool operator==(const Ipv4Endpoint&) const = default;
};

// Dotted notation only ("192.168.1.20"); no host-name lookup.
std::optional<std::uint32_t> ParseIpv4Address(const std::string& text);
std::string Ipv4AddressText(std::uint32_t address);

enum class IpFamily { v4, v6 };

// An IPv4 or IPv6 address and a port, the port in host byte order. An
// IPv4 endpoint converts to it, so that IPv4-only callers stay as they are.
struct NetEndpoint {
  IpFamily family = IpFamily::v4;
  std::uint32_t ipv4 = 0;               // host byte order
  std::array<std::uint8_t, 16> ipv6{};  // network byte order
  std::uint16_t port = 0;

  NetEndpoint() = default;
  NetEndpoint(std::uint32_t ipv4Address, std::uint16_t portNumber) : ipv4(ipv4Address), port(portNumber) {}
  NetEndpoint(const Ipv4Endpoint& endpoint) : NetEndpoint(endpoint.address, endpoint.port) {}  // NOLINT: implicit
  bool operator==(const NetEndpoint&) const = default;
};

// Dotted IPv4 ("192.168.1.20") or IPv6 text ("fd00::20", without
// brackets), with port 0; no host-name lookup.
std::optional<NetEndpoint> ParseIpAddress(const std::string& text);
// The address alone, in the same notations.
std::string IpAddressText(const NetEndpoint& endpoint);

// What went wrong, as far as the transport needs to tell the user why.
enum class SocketFailureKind { refused, noRoute, timedOut, other };

struct SocketFailure {
  SocketFailureKind kind = SocketFailureKind::other;
  int code = 0;       // the system's error number, as the log records it
  std::string words;  // the system's words for it, taken where the call failed
};

// The system's error number for "not connected" and for "invalid argument",
// which the transport logs for failures that no socket call reported.
int NotConnectedErrorCode();
int InvalidArgumentErrorCode();

enum class SocketKind { tcp, udp };

// One IPv4 or IPv6 socket plus a wake-up, so that a thread waiting on it can be
// released at once from another thread.
//
// Thread-safety: Wake may be called from any thread while another waits or
// receives; everything else belongs to one thread at a time, and Close only
// after the waiting thread has ended. Once woken, the socket receives no
// more: it is about to close.
class NetSocket {
 public:
  enum class ReceiveStatus {
    data,     // `length` bytes arrived (an empty datagram has length 0)
    closed,   // the TCP peer closed the connection
    nothing,  // nothing was waiting after all
    failed,   // see `failure`
  };
  struct Received {
    ReceiveStatus status = ReceiveStatus::nothing;
    // For a datagram its full length, even when the buffer held less.
    std::size_t length = 0;
    NetEndpoint from;
    SocketFailure failure;
  };

  NetSocket() = default;
  NetSocket(const NetSocket&) = delete;
  NetSocket& operator=(const NetSocket&) = delete;
  ~NetSocket();

  bool Create(SocketKind kind, SocketFailure& failure, IpFamily family = IpFamily::v4);
  SocketKind Kind() const { return kind_; }
  // Binds to an ephemeral port on every local address of the socket's
  // family, so that receiving works before anything was sent.
  bool BindEphemeral(SocketFailure& failure);
  bool AllowBroadcast(SocketFailure& failure);
  bool DisableSendDelay(SocketFailure& failure);
  // A send that the peer takes no byte of for `limit` fails (timed out)
  // instead of waiting for ever.
  bool LimitSendWait(std::chrono::milliseconds limit, SocketFailure& failure);
  // Connects a TCP socket, giving up after `limit`.
  bool Connect(const NetEndpoint& remote, std::chrono::milliseconds limit, SocketFailure& failure);
  // Sends every byte (a TCP socket), retrying short sends.
  bool SendAll(std::string_view bytes, SocketFailure& failure);
  // Sends one datagram (a UDP socket).
  bool SendTo(std::string_view bytes, const NetEndpoint& to, SocketFailure& failure);
  bool ShutdownSend(SocketFailure& failure);

  enum class WaitEnd { readable, woken, timedOut };
  // Waits until the socket has something to read (when `watchSocket`),
  // Wake was called, or `limit` passed; without a limit it waits for one of
  // the first two. Once woken it stays woken.
  WaitEnd Wait(bool watchSocket, std::optional<std::chrono::milliseconds> limit);
  bool WaitReadable(bool watchSocket) { return Wait(watchSocket, std::nullopt) == WaitEnd::readable; }
  void Wake();
  // Takes what is waiting, without waiting.
  Received ReceiveFrom(char* buffer, std::size_t size);
  // Waits up to `limit` in the receive itself (one system call where Wait
  // and ReceiveFrom make two); status nothing when the time passed or Wake
  // ended the wait.
  Received ReceiveWithin(char* buffer, std::size_t size, std::chrono::milliseconds limit);

  void Close();

 private:
#ifdef _WIN32
  // A SOCKET, and a datagram socket connected to itself that Wake writes to.
  std::uintptr_t socket_ = ~std::uintptr_t{0};
  std::uintptr_t wakeSocket_ = ~std::uintptr_t{0};
  std::unique_ptr<WinsockUse> winsock_;
#else
  Received Receive(char* buffer, std::size_t size, bool wait);

  int fd_ = -1;
  int wakeFd_ = -1;
  // The receive time-out last set for ReceiveWithin; zero: none set yet.
  std::chrono::milliseconds receiveLimit_{0};
#endif
  SocketKind kind_ = SocketKind::tcp;
  IpFamily family_ = IpFamily::v4;
};

}  // namespace zefo

#endif
