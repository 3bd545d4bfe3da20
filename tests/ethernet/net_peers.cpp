#include "net_peers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zefo::testing {
namespace {

// An IPv4 or IPv6 socket address with its length.
struct PeerAddress {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  sockaddr* Get() { return reinterpret_cast<sockaddr*>(&storage); }
};

PeerAddress MakeAddress(const std::string& address, std::uint16_t port) {
  PeerAddress result;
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
    throw std::runtime_error("bad address " + address);
  }
  return result;
}

// The address as text and the port.
std::pair<std::string, std::uint16_t> Describe(const PeerAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.storage.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address.storage);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return {text, ntohs(v6.sin6_port)};
  }
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(address.storage);
  inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  return {text, ntohs(v4.sin_port)};
}

[[noreturn]] void ThrowSystem(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

std::uint16_t BoundPort(int fd) {
  PeerAddress address;
  if (getsockname(fd, address.Get(), &address.length) != 0) ThrowSystem("getsockname");
  return Describe(address).second;
}

int BoundSocket(int type, const std::string& address, std::uint16_t port, bool shared) {
  PeerAddress local = MakeAddress(address, port);
  const int fd = socket(local.storage.ss_family, type | SOCK_CLOEXEC, 0);
  if (fd < 0) ThrowSystem("socket");
  const int on = 1;
  if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, local.Get(), local.length) != 0) {
    close(fd);
    ThrowSystem("bind " + address + ":" + std::to_string(port));
  }
  return fd;
}

bool Readable(int fd, Milliseconds limit) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

}  // namespace

UdpPeer::UdpPeer(const std::string& address, std::uint16_t port, bool shared)
    : fd_(BoundSocket(SOCK_DGRAM, address, port, shared)), port_(BoundPort(fd_)) {}

UdpPeer::~UdpPeer() { close(fd_); }

std::optional<Datagram> UdpPeer::Receive(Milliseconds limit) {
  if (!Readable(fd_, limit)) return std::nullopt;
  char buffer[2048];
  PeerAddress sender;
  const ssize_t size = recvfrom(fd_, buffer, sizeof buffer, 0, sender.Get(), &sender.length);
  if (size < 0) return std::nullopt;
  const auto [address, port] = Describe(sender);
  return Datagram{std::string(buffer, static_cast<std::size_t>(size)), address, port};
}

void UdpPeer::SendTo(const std::string& bytes, const std::string& address, std::uint16_t port) {
  PeerAddress to = MakeAddress(address, port);
  if (sendto(fd_, bytes.data(), bytes.size(), 0, to.Get(), to.length) < 0) {
    ThrowSystem("sendto " + address);
  }
}

ScriptedModule::ScriptedModule(const std::string& address, Handler handler)
    : socket_(address, 65535), handler_(std::move(handler)) {
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      const auto command = socket_.Receive(Milliseconds(20));
      if (!command) continue;
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(command->bytes);
      }
      handler_(*command, socket_);
    }
  });
}

ScriptedModule::~ScriptedModule() {
  stop_.store(true);
  thread_.join();
}

std::vector<std::string> ScriptedModule::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

TcpServer::TcpServer(const std::string& address)
    : listenFd_(BoundSocket(SOCK_STREAM, address, 0, true)), port_(BoundPort(listenFd_)) {
  if (listen(listenFd_, 4) != 0) ThrowSystem("listen");
}

TcpServer::~TcpServer() {
  CloseConnection();
  close(listenFd_);
}

bool TcpServer::Accept(Milliseconds limit) {
  if (!Readable(listenFd_, limit)) return false;
  connectionFd_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  return connectionFd_ >= 0;
}

void TcpServer::Write(const std::string& bytes) {
  if (send(connectionFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    ThrowSystem("send");
  }
}

bool TcpServer::WaitUntilAcknowledged(Milliseconds limit) {
  return WaitUntil(
      [this] {
        int unacknowledged = 0;
        return ioctl(connectionFd_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
      },
      limit);
}

std::string TcpServer::Read(std::size_t count, Milliseconds limit) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (bytes.size() < count) {
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Readable(connectionFd_, left)) break;
    char buffer[512];
    const ssize_t size = recv(connectionFd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
    if (size <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(size));
  }
  return bytes;
}

void TcpServer::CloseConnection() {
  if (connectionFd_ >= 0) close(connectionFd_);
  connectionFd_ = -1;
}

RefusingPort::RefusingPort() : fd_(BoundSocket(SOCK_STREAM, "127.0.0.1", 0, false)), port_(BoundPort(fd_)) {}

RefusingPort::~RefusingPort() { close(fd_); }

TemporaryWorkingDirectory::TemporaryWorkingDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zefo-ethernet-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ThrowSystem("mkdtemp");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TemporaryWorkingDirectory::~TemporaryWorkingDirectory() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

long ThreadCpuTicks(const std::string& name) {
  long ticks = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string threadName;
    std::getline(std::ifstream(task.path() / "comm"), threadName);
    if (threadName.rfind(name.substr(0, 15), 0) != 0) continue;
    const std::string stat = ReadWholeFile(task.path() / "stat");
    // The fields after the name: state is the 3rd, utime the 14th, stime the 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
      if (index >= 14) ticks += std::stol(field);
    }
  }
  return ticks;
}

std::string LoopbackAddress(int n) {
  const auto pid = static_cast<unsigned>(getpid());
  return "127." + std::to_string(100 + (pid >> 14) % 150) + "." + std::to_string((pid >> 6) & 0xff) + "." +
         std::to_string(1 + (pid & 0x3f) * 3 + static_cast<unsigned>(n % 3));
}

bool WaitUntil(const std::function<bool()>& condition, Milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Milliseconds(5));
  }
  return true;
}

}  // namespace zefo::testing
