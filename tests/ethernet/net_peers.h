#ifndef ZEFO_TESTS_ETHERNET_NET_PEERS_H
#define ZEFO_TESTS_ETHERNET_NET_PEERS_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Sockets the tests drive themselves, standing in for modules, scales and
// strangers on loopback addresses (IPv4, or ::1).
namespace zefo::testing {

using Milliseconds = std::chrono::milliseconds;

struct Datagram {
  std::string bytes;
  std::string address;
  std::uint16_t port = 0;
};

class UdpPeer {
 public:
  // `shared` lets several peers bind the same broadcast address and port.
  explicit UdpPeer(const std::string& address, std::uint16_t port = 0, bool shared = false);
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;
  ~UdpPeer();

  std::uint16_t Port() const { return port_; }
  std::optional<Datagram> Receive(Milliseconds limit);
  void SendTo(const std::string& bytes, const std::string& address, std::uint16_t port);

 private:
  int fd_;
  std::uint16_t port_;
};

// Answers service datagrams on address:65535 from its own thread; the
// handler gets each command and the socket to reply from.
class ScriptedModule {
 public:
  using Handler = std::function<void(const Datagram& command, UdpPeer& socket)>;

  ScriptedModule(const std::string& address, Handler handler);
  ~ScriptedModule();

  std::vector<std::string> Commands() const;

 private:
  UdpPeer socket_;
  Handler handler_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;  // guards commands_
  std::vector<std::string> commands_;
  std::thread thread_;
};

class TcpServer {
 public:
  explicit TcpServer(const std::string& address = "127.0.0.1");
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;
  ~TcpServer();

  std::uint16_t Port() const { return port_; }
  bool Accept(Milliseconds limit);
  void Write(const std::string& bytes);
  // True once the peer's system has acknowledged every byte written: they
  // wait in its receive queue.
  bool WaitUntilAcknowledged(Milliseconds limit);
  // Reads until `count` bytes came or the limit passed.
  std::string Read(std::size_t count, Milliseconds limit);
  void CloseConnection();

 private:
  int listenFd_;
  int connectionFd_ = -1;
  std::uint16_t port_;
};

// A TCP port on 127.0.0.1 that is held but refuses every connection.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  std::uint16_t Port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_;
};

// Moves the process into a fresh directory for the test's life, so that
// the transport's log lands there.
class TemporaryWorkingDirectory {
 public:
  TemporaryWorkingDirectory();
  ~TemporaryWorkingDirectory();
  std::filesystem::path Path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& path);

// CPU time used so far by this process's threads whose name starts with
// `name`, in clock ticks.
long ThreadCpuTicks(const std::string& name);

// A loopback address of this test process's own (n = 0, 1 or 2), so that
// tests run side by side never share a fixed port such as 65535.
std::string LoopbackAddress(int n);

// Polls `condition` until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds limit = Milliseconds(5000));

}  // namespace zefo::testing

#endif
