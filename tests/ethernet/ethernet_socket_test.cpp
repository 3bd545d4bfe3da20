#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net_peers.h"
#include "parameter_answer.h"
#include "transports/ethernet.h"

namespace zefo::testing {
namespace {

void Configure(CEthernet& transport, const std::string& ip, std::uint16_t port,
               std::vector<std::pair<const char*, const char*>> more = {}) {
  ASSERT_TRUE(transport.SetParameter("ip", ip.c_str()));
  ASSERT_TRUE(transport.SetParameter("port", std::to_string(port).c_str()));
  for (const auto& [name, value] : more) ASSERT_TRUE(transport.SetParameter(name, value));
}

// Receives until `expected` bytes came or a generous limit passed.
std::string ReceiveAtLeast(CEthernet& transport, std::size_t expected) {
  std::string all;
  WaitUntil([&] {
    std::string chunk;
    int count = 1;
    transport.Receive(chunk, count);
    all += chunk;
    return all.size() >= expected;
  });
  return all;
}

class EthernetSockets : public ::testing::Test {
 protected:
  TemporaryWorkingDirectory directory_;
  std::string Log() const { return ReadWholeFile(directory_.Path() / "EthLog.log"); }
};

// Every failure answers false, leaves one log line with the system's code
// and says why in "lasterror".
struct FailureCase {
  const char* what;
  std::function<bool(CEthernet&, std::uint16_t refusingPort)> act;
  int code;
  // How "lasterror" starts; "{port}" stands for the refusing port.
  std::string reasonStart;
};

std::string WithPort(std::string text, std::uint16_t port) {
  const auto at = text.find("{port}");
  if (at != std::string::npos) text.replace(at, 6, std::to_string(port));
  return text;
}

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.what; }

class EthernetFailure : public EthernetSockets, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EthernetFailure, AnswersFalseLogsOneLineAndSaysWhy) {
  RefusingPort refusing;
  CEthernet transport;
  EXPECT_FALSE(GetParam().act(transport, refusing.Port()));
  EXPECT_FALSE(transport.IsOpen());
  const std::string log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_TRUE(log.ends_with(" " + std::to_string(GetParam().code) + " \r\r\n")) << log;
  const std::string reason = Parameter(transport, "lasterror");
  EXPECT_TRUE(reason.starts_with(WithPort(GetParam().reasonStart, refusing.Port()))) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EthernetFailure,
    ::testing::Values(FailureCase{"tcp connect refused",
                                  [](CEthernet& ethernet, std::uint16_t port) {
                                    ethernet.SetParameter("ip", "127.0.0.1");
                                    ethernet.SetParameter("port", std::to_string(port).c_str());
                                    return ethernet.Open();
                                  },
                                  ECONNREFUSED,
                                  "connection refused by 127.0.0.1:{port}: is the module on and the "
                                  "port right?"},
                      FailureCase{"bad address text",
                                  [](CEthernet& ethernet, std::uint16_t) {
                                    ethernet.SetParameter("ip", "abc");
                                    ethernet.SetParameter("port", "5000");
                                    return ethernet.Open();
                                  },
                                  EINVAL, "bad address text 'abc'"},
                      FailureCase{"host name instead of address",
                                  [](CEthernet& ethernet, std::uint16_t) {
                                    ethernet.SetParameter("ip", "localhost");
                                    ethernet.SetParameter("protokol", "udp");
                                    return ethernet.Open();
                                  },
                                  EINVAL, "bad address text 'localhost'"},
                      FailureCase{"send while closed",
                                  [](CEthernet& ethernet, std::uint16_t) { return ethernet.Send("ST\r\n"); }, ENOTCONN,
                                  "cannot send: the connection is not open"}),
    [](const auto& testInfo) {
      std::string name = testInfo.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// A reason belongs to the failure it explains: the next Open that works
// leaves none behind.
TEST_F(EthernetSockets, ASuccessfulOpenForgetsTheLastRefusal) {
  RefusingPort refusing;
  TcpServer server;
  CEthernet transport;
  Configure(transport, "127.0.0.1", refusing.Port());
  ASSERT_FALSE(transport.Open());
  ASSERT_NE(Parameter(transport, "lasterror"), "");
  Configure(transport, "127.0.0.1", server.Port());
  ASSERT_TRUE(transport.Open());
  EXPECT_EQ(Parameter(transport, "lasterror"), "");
}

// Once the peer has closed the connection, Open connects again instead of
// answering true for a connection that is gone.
TEST_F(EthernetSockets, OpenAfterThePeerClosedConnectsAgain) {
  TcpServer server;
  CEthernet transport;
  Configure(transport, "127.0.0.1", server.Port());
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(server.Accept(Milliseconds(5000)));
  server.CloseConnection();
  ASSERT_TRUE(WaitUntil([&] { return Parameter(transport, "lasterror").starts_with("connection closed by"); }));
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(server.Accept(Milliseconds(5000)));
  ASSERT_TRUE(transport.Send("ST\r\n"));
  EXPECT_EQ(server.Read(4, Milliseconds(5000)), "ST\r\n");
}

// A peer that stops reading does not hold a sender, nor whoever waits for
// it, for ever: the send fails in time and the connection is closed.
TEST_F(EthernetSockets, ASendThePeerTakesNoByteOfFailsInTime) {
  TcpServer server;
  CEthernet transport;
  Configure(transport, "127.0.0.1", server.Port());
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(server.Accept(Milliseconds(5000)));
  const std::string chunk(1 << 20, 'x');
  bool sent = true;
  for (int i = 0; i < 256 && sent; ++i) sent = transport.Send(chunk);
  EXPECT_FALSE(sent);
  EXPECT_FALSE(transport.IsOpen());
  EXPECT_TRUE(Parameter(transport, "lasterror").starts_with("cannot send to 127.0.0.1:"))
      << Parameter(transport, "lasterror");
}

TEST_F(EthernetSockets, CloseOnAClosedTransportAnswersTrueAndWritesNothing) {
  CEthernet transport;
  EXPECT_TRUE(transport.Close());
  EXPECT_FALSE(std::filesystem::exists(directory_.Path() / "EthLog.log"));
}

TEST_F(EthernetSockets, ReceiveOnAClosedTransportDeliversNothing) {
  CEthernet transport;
  std::string out = "kept?";
  int count = 10;
  EXPECT_FALSE(transport.Receive(out, count));
  EXPECT_EQ(count, 0);
}

TEST_F(EthernetSockets, TcpCarriesBothWaysAndCloseIsClean) {
  TcpServer server;
  CEthernet transport;
  Configure(transport, "127.0.0.1", server.Port());
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(server.Accept(Milliseconds(5000)));
  ASSERT_TRUE(transport.Send("Salibiprn\r\n"));
  EXPECT_EQ(server.Read(11, Milliseconds(5000)), "Salibiprn\r\n");
  server.Write("Malibiprn\r\n");
  EXPECT_EQ(ReceiveAtLeast(transport, 11), "Malibiprn\r\n");
  EXPECT_TRUE(transport.Close());
  EXPECT_FALSE(transport.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(directory_.Path() / "EthLog.log"));
}

// A text goes out whole; a zero byte arriving is dropped alone.
TEST_F(EthernetSockets, ZeroBytesGoOutWholeAndArriveDroppedAlone) {
  const std::string text("AB\0CD\r\n", 7);
  TcpServer server;
  CEthernet transport;
  Configure(transport, "127.0.0.1", server.Port());
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(server.Accept(Milliseconds(5000)));
  ASSERT_TRUE(transport.Send(text));
  EXPECT_EQ(server.Read(text.size(), Milliseconds(5000)), text);
  server.Write(text);
  EXPECT_EQ(ReceiveAtLeast(transport, text.size() - 1), "ABCD\r\n");
}

TEST_F(EthernetSockets, UdpSendsOneDatagramFromAPortThatWasBoundAtOpen) {
  UdpPeer scale("127.0.0.1");
  CEthernet transport;
  Configure(transport, "127.0.0.1", scale.Port(), {{"protokol", "udp"}});
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(transport.Send(std::string("V\0x", 3)));
  const auto datagram = scale.Receive(Milliseconds(5000));
  ASSERT_TRUE(datagram);
  EXPECT_EQ(datagram->bytes, std::string("V\0x", 3));
  EXPECT_NE(datagram->port, 0);
  EXPECT_TRUE(transport.Close());
  EXPECT_FALSE(std::filesystem::exists(directory_.Path() / "EthLog.log"));
}

// A module reached over IPv6: the same exchanges by TCP and by UDP, and no
// service channel, which speaks IPv4 only.
TEST_F(EthernetSockets, TcpOverIpv6CarriesBothWays) {
  TcpServer server("::1");
  CEthernet transport;
  Configure(transport, "::1", server.Port());
  ASSERT_TRUE(transport.Open()) << Parameter(transport, "lasterror");
  ASSERT_TRUE(server.Accept(Milliseconds(5000)));
  ASSERT_TRUE(transport.Send("Salibiprn\r\n"));
  EXPECT_EQ(server.Read(11, Milliseconds(5000)), "Salibiprn\r\n");
  server.Write("Malibiprn\r\n");
  EXPECT_EQ(ReceiveAtLeast(transport, 11), "Malibiprn\r\n");
  EXPECT_EQ(Parameter(transport, "mac"), "?");
  EXPECT_TRUE(transport.Close());
  EXPECT_FALSE(std::filesystem::exists(directory_.Path() / "EthLog.log"));
}

TEST_F(EthernetSockets, UdpOverIpv6HearsOnlyItsScale) {
  UdpPeer scale("::1");
  UdpPeer stranger("::1");
  CEthernet transport;
  Configure(transport, "::1", scale.Port(), {{"protokol", "udp"}});
  ASSERT_TRUE(transport.Open()) << Parameter(transport, "lasterror");
  ASSERT_TRUE(transport.Send("SI\r\n"));
  const auto datagram = scale.Receive(Milliseconds(5000));
  ASSERT_TRUE(datagram);
  EXPECT_EQ(datagram->bytes, "SI\r\n");
  EXPECT_EQ(datagram->address, "::1");
  stranger.SendTo("stranger\r\n", "::1", datagram->port);
  scale.SendTo("reading\r\n", "::1", datagram->port);
  EXPECT_EQ(ReceiveAtLeast(transport, 9), "reading\r\n");
  EXPECT_TRUE(transport.Close());
}

TEST_F(EthernetSockets, ConnectRefusedOverIpv6NamesTheAddressInBrackets) {
  const std::uint16_t port = UdpPeer("::1").Port();  // a port nobody listens on by TCP
  CEthernet transport;
  Configure(transport, "::1", port);
  EXPECT_FALSE(transport.Open());
  EXPECT_TRUE(Parameter(transport, "lasterror").starts_with("connection refused by [::1]:" + std::to_string(port)))
      << Parameter(transport, "lasterror");
}

// In unicast mode only the remote address and port are heard; whatever a
// stranger sent first must be gone by the time the scale's reply arrives.
struct StrangerCase {
  const char* what;
  const char* address;
};

std::ostream& operator<<(std::ostream& out, const StrangerCase& c) { return out << c.what; }

class EthernetUnicastStranger : public EthernetSockets, public ::testing::WithParamInterface<StrangerCase> {};

TEST_P(EthernetUnicastStranger, IsIgnored) {
  UdpPeer scale("127.0.0.1");
  UdpPeer stranger(GetParam().address);
  CEthernet transport;
  Configure(transport, "127.0.0.1", scale.Port(), {{"protokol", "udp"}});
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(transport.Send("SI\r\n"));
  const auto request = scale.Receive(Milliseconds(5000));
  ASSERT_TRUE(request);
  stranger.SendTo("stranger\r\n", request->address, request->port);
  scale.SendTo("MI\r\n", request->address, request->port);
  EXPECT_EQ(ReceiveAtLeast(transport, 4), "MI\r\n");
}

INSTANTIATE_TEST_SUITE_P(Strangers, EthernetUnicastStranger,
                         ::testing::Values(StrangerCase{"OtherAddress", "127.0.0.4"},
                                           StrangerCase{"SameAddressOtherPort", "127.0.0.1"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST_F(EthernetSockets, ReceiveDeliversEverythingWaitingWhateverCountAsked) {
  UdpPeer scale("127.0.0.1");
  CEthernet transport;
  // Broadcast mode notes every block, which shows when both have arrived.
  Configure(transport, "127.0.0.1", scale.Port(), {{"routing", "broadcast"}});
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(transport.Send("SI\r\n"));
  const auto request = scale.Receive(Milliseconds(5000));
  ASSERT_TRUE(request);
  scale.SendTo("first\r\n", request->address, request->port);
  scale.SendTo("second\r\n", request->address, request->port);
  ASSERT_TRUE(WaitUntil([&] { return Parameter(transport, "broadcastip") == "127.0.0.1\r\n127.0.0.1\r\n"; }));
  std::string out;
  int count = 1;
  EXPECT_TRUE(transport.Receive(out, count));
  EXPECT_EQ(out, "first\r\nsecond\r\n");
  EXPECT_EQ(count, 15);
  // A send starts a new round: the list and anything unread are dropped.
  ASSERT_TRUE(transport.Send("SI\r\n"));
  EXPECT_EQ(Parameter(transport, "broadcastip"), "");
}

TEST_F(EthernetSockets, ReceiveReturnsAtOnceWhenTextIsWaiting) {
  UdpPeer scale("127.0.0.1");
  CEthernet transport;
  Configure(transport, "127.0.0.1", scale.Port(), {{"routing", "broadcast"}});
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(transport.Send("SI\r\n"));
  const auto request = scale.Receive(Milliseconds(5000));
  ASSERT_TRUE(request);
  // Each round the block is already waiting when Receive is called. A call
  // that lasts its whole 100 ms wait stalled; a busy machine may stretch a
  // few calls that far, a stall in every call cannot come from load alone.
  constexpr int kRounds = 20;
  int stalled = 0;
  for (int round = 1; round <= kRounds; ++round) {
    scale.SendTo("x", request->address, request->port);
    ASSERT_TRUE(WaitUntil([&] { return Parameter(transport, "broadcastip").size() == std::size_t(round) * 11; }));
    const auto start = std::chrono::steady_clock::now();
    std::string out;
    int count = 1;
    transport.Receive(out, count);
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(100)) ++stalled;
    ASSERT_EQ(out, "x");
  }
  EXPECT_LT(stalled, kRounds / 2);
}

TEST_F(EthernetSockets, ReceiveOnASilentConnectionWaitsAndDeliversNothing) {
  UdpPeer scale("127.0.0.1");
  CEthernet transport;
  Configure(transport, "127.0.0.1", scale.Port(), {{"protokol", "udp"}});
  ASSERT_TRUE(transport.Open());
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  int count = 10;
  EXPECT_FALSE(transport.Receive(out, count));
  EXPECT_EQ(count, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}

// While a command reads reply after reply, the reader takes the socket
// itself and the receive thread stands aside: bytes may then wait in the
// socket rather than in the transport.
class EthernetDirectReads : public EthernetSockets {
 protected:
  void SetUp() override {
    Configure(transport_, "127.0.0.1", server_.Port());
    ASSERT_TRUE(transport_.Open());
    ASSERT_TRUE(server_.Accept(Milliseconds(5000)));
    // Two replies: the receive thread delivers the first and steps aside,
    // the reader takes the second from the socket itself.
    for (const std::string reply : {"MA\r\n", "MB\r\n"}) {
      server_.Write(reply);
      ASSERT_EQ(ReceiveAtLeast(transport_, reply.size()), reply);
    }
  }

  TcpServer server_;
  CEthernet transport_;
};

TEST_F(EthernetDirectReads, ANewCommandDropsALateReplyStillInTheSocket) {
  server_.Write("late\r\n");
  ASSERT_TRUE(server_.WaitUntilAcknowledged(Milliseconds(10000)));
  transport_.DiscardReceived();
  server_.Write("fresh\r\n");
  EXPECT_EQ(ReceiveAtLeast(transport_, 7), "fresh\r\n");
}

// The reader's own receives hand bytes on without the receive buffer: they
// must drop zero bytes just the same.
TEST_F(EthernetDirectReads, AZeroByteArrivingAtTheReaderIsDroppedAlone) {
  server_.Write(std::string("M\0C\r\n", 5));
  EXPECT_EQ(ReceiveAtLeast(transport_, 4), "MC\r\n");
}

TEST_F(EthernetDirectReads, CloseEndsAReaderWaitingOnTheSocket) {
  std::atomic<bool> readerDone{false};
  std::atomic<int> receives{0};
  std::thread reader([&] {
    while (transport_.IsOpen()) {
      std::string out;
      int count = 10;
      transport_.Receive(out, count);
      ++receives;
    }
    readerDone = true;
  });
  // Once one receive has waited its whole time, the reader is back waiting
  // in the next.
  EXPECT_TRUE(WaitUntil([&] { return receives.load() >= 1; }));
  EXPECT_TRUE(transport_.Close());
  EXPECT_TRUE(WaitUntil([&] { return readerDone.load(); }));
  reader.join();
  EXPECT_EQ(Parameter(transport_, "lasterror"), "");
}

}  // namespace
}  // namespace zefo::testing
