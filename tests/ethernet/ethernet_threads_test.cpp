#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "net_peers.h"
#include "parameter_answer.h"
#include "transports/ethernet.h"

namespace zefo::testing {
namespace {

// A thread that waits properly uses next to no CPU while nothing happens; a
// spinning one burns a good part of a core.
struct IdleCase {
  const char* what;
  const char* thread;
  bool tcp;
  bool peerCloses;
};

std::ostream& operator<<(std::ostream& out, const IdleCase& c) { return out << c.what; }

class EthernetIdleThread : public ::testing::TestWithParam<IdleCase> {
 protected:
  TemporaryWorkingDirectory directory_;
};

TEST_P(EthernetIdleThread, DoesNotSpin) {
  const IdleCase& c = GetParam();
  TcpServer server;
  UdpPeer scale("127.0.0.1");
  CEthernet transport;
  transport.SetParameter("ip", "127.0.0.1");
  transport.SetParameter("port", std::to_string(c.tcp ? server.Port() : scale.Port()).c_str());
  transport.SetParameter("protokol", c.tcp ? "tcp" : "udp");
  ASSERT_TRUE(transport.Open());
  if (c.tcp) {
    ASSERT_TRUE(server.Accept(Milliseconds(5000)));
  }
  if (c.peerCloses) {
    server.CloseConnection();
    ASSERT_TRUE(WaitUntil([&] { return Parameter(transport, "lasterror").starts_with("connection closed by"); }));
  }
  const long before = ThreadCpuTicks(c.thread);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(ThreadCpuTicks(c.thread) - before, 10) << c.what;

  std::string out;
  int count = 5;
  EXPECT_FALSE(transport.Receive(out, count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(transport.Close());
}

INSTANTIATE_TEST_SUITE_P(Threads, EthernetIdleThread,
                         ::testing::Values(IdleCase{"TcpPeerClosed", "EthernetReceiver", true, true},
                                           IdleCase{"UdpBeforeFirstSend", "EthernetReceiver", false, false},
                                           IdleCase{"ServiceBeforeFirstCommand", "TibboServiceReceiver", false, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

// Two modules answer a broadcast from their own addresses. Both listen on
// the broadcast address's port (shared) and answer from a socket bound to
// their own loopback address, as modules on a network would.
class BroadcastResponder {
 public:
  BroadcastResponder(const std::string& ownAddress, std::uint16_t port)
      : listening_("127.255.255.255", port, true), answering_(ownAddress) {
    thread_ = std::thread([this] {
      const auto request = listening_.Receive(Milliseconds(5000));
      if (request) answering_.SendTo("M" + request->bytes, request->address, request->port);
    });
  }
  ~BroadcastResponder() { thread_.join(); }

 private:
  UdpPeer listening_;
  UdpPeer answering_;
  std::thread thread_;
};

TEST(EthernetBroadcast, ListsEveryModuleThatAnswered) {
  TemporaryWorkingDirectory directory;
  // Find a free port on the broadcast address; the modules share it.
  std::uint16_t port;
  {
    UdpPeer probe("127.255.255.255", 0, true);
    port = probe.Port();
  }
  BroadcastResponder first("127.0.0.2", port);
  BroadcastResponder second("127.0.0.3", port);
  CEthernet transport;
  transport.SetParameter("routing", "broadcast");
  transport.SetParameter("ip", "127.255.255.255");
  transport.SetParameter("port", std::to_string(port).c_str());
  ASSERT_TRUE(transport.Open());
  ASSERT_TRUE(transport.Send("SI\r\n"));
  std::string responders;
  ASSERT_TRUE(WaitUntil([&] {
    responders = Parameter(transport, "broadcastip");
    return std::count(responders.begin(), responders.end(), '\n') == 2;
  })) << responders;
  EXPECT_TRUE(responders == "127.0.0.2\r\n127.0.0.3\r\n" || responders == "127.0.0.3\r\n127.0.0.2\r\n") << responders;
  std::string replies;
  int count = 100;
  transport.Receive(replies, count);
  EXPECT_EQ(replies, "MSI\r\nMSI\r\n");
}

}  // namespace
}  // namespace zefo::testing
