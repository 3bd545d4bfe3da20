#include "io_helpers.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace zefosim::testing {

std::string drain(ScaleEngine& engine, ScaleEngine::Clock::time_point now) {
  std::string all, write;
  while (engine.takeWrite(now, write)) all += write;
  return all;
}

std::vector<std::string> readLines(int fd, std::size_t lines) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<std::string> result;
  std::string partial;
  while (result.size() < lines && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      break;
    }
    partial.append(buffer, static_cast<std::size_t>(n));
    for (auto end = partial.find("\r\n"); end != std::string::npos; end = partial.find("\r\n")) {
      result.push_back(partial.substr(0, end + 2));
      partial.erase(0, end + 2);
    }
  }
  return result;
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const auto n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR && errno != EAGAIN) throw std::runtime_error("write failed");
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

std::string loopbackAddressOfThisRun(int n) {
  // Two addresses per process id, spread over 127.2.0.1 to 127.99.255.128.
  const auto base = static_cast<unsigned>(::getpid()) * 2u + static_cast<unsigned>(n % 2);
  return "127." + std::to_string(2 + (base >> 15) % 98) + "." + std::to_string((base >> 7) & 0xffu) + "." +
         std::to_string(1 + (base & 0x7fu));
}

std::string udpExchange(const std::string& address, unsigned short port, const std::string& datagram) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  std::string reply;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) > 0) {
    char buffer[2048];
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) reply.assign(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return reply;
}

}  // namespace zefosim::testing
