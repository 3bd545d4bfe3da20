// The Winsock socket as the Ethernet transport uses it, against a plain
// listener on the loopback.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/net_socket.h"
#include "platform/winsock_use.h"

namespace zefo {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kLoopback = 0x7F000001;

// A listening TCP socket on 127.0.0.1 and an ephemeral port.
class Listener {
 public:
  Listener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    int length = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 1);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (peer_ != INVALID_SOCKET) ::closesocket(peer_);
    ::closesocket(socket_);
  }

  std::uint16_t Port() const { return port_; }
  void Accept() { peer_ = ::accept(socket_, nullptr, nullptr); }
  void Send(const char* text) { ::send(peer_, text, static_cast<int>(std::strlen(text)), 0); }
  void ClosePeer() {
    ::closesocket(peer_);
    peer_ = INVALID_SOCKET;
  }

 private:
  WinsockUse winsock_;
  SOCKET socket_ = INVALID_SOCKET;
  SOCKET peer_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
};

class WinsockSocket : public ::testing::Test {
 protected:
  void Connect() {
    SocketFailure failure;
    ASSERT_TRUE(socket_.Create(SocketKind::tcp, failure)) << failure.words;
    ASSERT_TRUE(socket_.Connect({kLoopback, listener_.Port()}, 5s, failure)) << failure.words;
    listener_.Accept();
  }

  Listener listener_;
  NetSocket socket_;
};

TEST_F(WinsockSocket, ReceivesWhatThePeerSentThenSeesItClose) {
  Connect();
  listener_.Send("SI\r\n");
  ASSERT_EQ(socket_.Wait(true, 10s), NetSocket::WaitEnd::readable);
  char buffer[16] = {};
  const auto received = socket_.ReceiveFrom(buffer, sizeof buffer);
  ASSERT_EQ(received.status, NetSocket::ReceiveStatus::data);
  EXPECT_EQ(std::string(buffer, received.length), "SI\r\n");

  listener_.ClosePeer();
  ASSERT_EQ(socket_.Wait(true, 10s), NetSocket::WaitEnd::readable);
  EXPECT_EQ(socket_.ReceiveFrom(buffer, sizeof buffer).status, NetSocket::ReceiveStatus::closed);
}

TEST_F(WinsockSocket, ReceiveWithNothingWaitingReturnsAtOnce) {
  Connect();
  char buffer[16];
  EXPECT_EQ(socket_.ReceiveFrom(buffer, sizeof buffer).status, NetSocket::ReceiveStatus::nothing);
  EXPECT_EQ(socket_.Wait(true, 50ms), NetSocket::WaitEnd::timedOut);
}

TEST_F(WinsockSocket, WakeReleasesAWaitWithoutLimitAndStays) {
  Connect();
  std::thread waker([this] {
    std::this_thread::sleep_for(100ms);
    socket_.Wake();
  });
  EXPECT_EQ(socket_.Wait(true, std::nullopt), NetSocket::WaitEnd::woken);
  waker.join();
  EXPECT_EQ(socket_.Wait(true, 10s), NetSocket::WaitEnd::woken);
}

TEST(WinsockConnect, NobodyListeningIsReportedAsRefused) {
  std::uint16_t freePort = 0;
  {
    Listener closedAgain;
    freePort = closedAgain.Port();
  }
  NetSocket socket;
  SocketFailure failure;
  ASSERT_TRUE(socket.Create(SocketKind::tcp, failure)) << failure.words;
  EXPECT_FALSE(socket.Connect({kLoopback, freePort}, 10s, failure));
  EXPECT_EQ(failure.kind, SocketFailureKind::refused) << failure.words;
  EXPECT_FALSE(failure.words.empty());
}

TEST(WinsockAddresses, DottedTextRoundTrips) {
  EXPECT_EQ(ParseIpv4Address("127.0.0.2"), 0x7F000002u);
  EXPECT_EQ(Ipv4AddressText(0x7F000002u), "127.0.0.2");
  EXPECT_FALSE(ParseIpv4Address("localhost"));
}

}  // namespace
}  // namespace zefo
