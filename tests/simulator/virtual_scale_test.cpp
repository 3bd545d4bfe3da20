#include "zefosim/virtual_scale.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "io_helpers.h"

namespace zefosim::testing {
namespace {

int connectTcp(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

int openTerminal(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  termios settings{};
  ::tcgetattr(fd, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(fd, TCSANOW, &settings);
  return fd;
}

TEST(VirtualScale, EachTcpConnectionStartsAFreshSession) {
  VirtualScale scale(Options{});
  const auto port = scale.listenTcp("127.0.0.1");
  int client = connectTcp(port);
  writeAll(client, "Swificfg\r\n");
  EXPECT_EQ(readLines(client, 1), std::vector<std::string>{"Mwificfg\r\n"});
  ::close(client);  // left in the WiFi relay

  client = connectTcp(port);
  writeAll(client, "ST\r\n");
  EXPECT_EQ(readLines(client, 1), std::vector<std::string>{"MT\r\n"});
  ::close(client);
}

// The client reads what has come so far and closes cleanly while the reply is
// still being written in many small writes: the writes that follow meet a
// connection the peer has reset.
TEST(VirtualScale, ClientHangingUpMidReplyDoesNotTakeTheServerDown) {
  Options options;
  options.records = 1;
  options.faults.randomChunks = true;
  options.faults.overlongAt = 1;
  options.faults.overlongBytes = 200000;
  VirtualScale scale(options);
  const auto port = scale.listenTcp("127.0.0.1");
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int client = connectTcp(port);
    writeAll(client, "Salibiprn\r\nSalibinext\r\n");
    char buffer[4096];
    int unread = 0;
    do {
      ASSERT_GT(::read(client, buffer, sizeof buffer), 0);
      ::ioctl(client, FIONREAD, &unread);
    } while (unread > 0);
    ::close(client);
  }
  const int client = connectTcp(port);
  writeAll(client, "ST\r\n");
  EXPECT_EQ(readLines(client, 1), std::vector<std::string>{"MT\r\n"});
  ::close(client);
}

TEST(VirtualScale, UdpRepliesGoToTheSenderInDatagramsOfAtMost512Bytes) {
  Options options;
  options.records = 2;
  options.faults.overlongAt = 1;
  options.faults.overlongBytes = 1500;
  VirtualScale scale(options);
  const auto port = scale.listenUdp("127.0.0.1");

  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  const std::string requests = "Salibiprn\r\nSalibinext\r\n";
  ::send(fd, requests.data(), requests.size(), 0);

  std::string received;
  const std::string expected = scale.headerLines()[0] + scale.headerLines()[1] + scale.headerLines()[2] +
                               scale.headerLines()[3] + scale.headerLines()[4] + scale.recordLines()[0];
  while (received.size() < expected.size()) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 10000), 0) << "got only " << received.size() << " bytes";
    char buffer[2048];
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    EXPECT_LE(n, 512);
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, expected);
  ::close(fd);
}

TEST(VirtualScale, TerminalServesAClientThatClosesAndOpensAgain) {
  VirtualScale scale(Options{});
  const auto path = scale.openPty();
  for (const char* request : {"SZ\r\n", "SS\r\n"}) {
    const int fd = openTerminal(path);
    writeAll(fd, request);
    const auto lines = readLines(fd, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string("M") + request[1] + "\r\n");
    ::close(fd);
  }
}

// A client that took the terminal for exclusive use and left a reply unread:
// an ordinary user could not open the terminal again, and the next client
// would read the stale reply first.
TEST(VirtualScale, TerminalForgetsWhatALeavingClientLeftBehind) {
  VirtualScale scale(Options{});
  const auto path = scale.openPty();
  int fd = openTerminal(path);
  ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
  writeAll(fd, "ST\r\n");
  ::close(fd);

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int exclusive = 1;
  while (exclusive && std::chrono::steady_clock::now() < deadline) {
    fd = openTerminal(path);
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    if (exclusive) {
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_EQ(exclusive, 0) << "the exclusive-use flag outlived its client";
  writeAll(fd, "SZ\r\n");
  EXPECT_EQ(readLines(fd, 1), std::vector<std::string>{"MZ\r\n"});
  ::close(fd);
}

TEST(VirtualScale, StopsWhileAClientIsConnectedAndWaitingForReplies) {
  Options options;
  options.replyDelayMs = 60'000;
  auto scale = std::make_unique<VirtualScale>(options);
  const int client = connectTcp(scale->listenTcp("127.0.0.1"));
  writeAll(client, "ST\r\n");
  scale.reset();  // must not wait for the delayed reply
  char byte;
  EXPECT_LE(::read(client, &byte, 1), 0) << "connection closed (or reset), nothing sent";
  ::close(client);
}

TEST(VirtualScale, ModuleRecordsItsDatagrams) {
  VirtualScale scale(Options{});
  const std::string address = loopbackAddressOfThisRun(0);
  scale.serveModule(address);
  EXPECT_EQ(udpExchange(address, 65535, "L"), "A");
  EXPECT_EQ(udpExchange(address, 65535, "PBR5"), "A");
  EXPECT_EQ(scale.moduleCommands(), (std::vector<std::string>{"L", "PBR5"}));
  EXPECT_EQ(scale.moduleBaudCode(), 5);
}

// A port that another scale holds already (tests never reach beyond the
// loopback addresses, not even to fail a bind).
TEST(VirtualScale, BindFailureNamesTheAddress) {
  VirtualScale holder(Options{});
  const auto port = holder.listenTcp("127.0.0.1");
  VirtualScale scale(Options{});
  const std::string taken = "127.0.0.1:" + std::to_string(port);
  try {
    scale.listenTcp("127.0.0.1", port);
    FAIL() << "bound a port that is taken";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(taken), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zefosim::testing
