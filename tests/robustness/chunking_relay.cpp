#include "chunking_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace zefo::testing {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

ChunkingRelay::ChunkingRelay(std::uint16_t serverPort, std::uint32_t seed) : serverPort_(serverPort), seed_(seed) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string reason = std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("relay cannot listen on 127.0.0.1: " + reason);
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

ChunkingRelay::~ChunkingRelay() {
  stopping_.store(true);
  ::shutdown(listener_, SHUT_RDWR);
  for (const int fd : {client_.load(), server_.load()}) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  thread_.join();
  for (const int fd : {listener_, client_.load(), server_.load()}) {
    if (fd >= 0) ::close(fd);
  }
}

void ChunkingRelay::Serve() {
  pollfd waiting{listener_, POLLIN, 0};
  while (!stopping_.load() && ::poll(&waiting, 1, 100) == 0) {
  }
  if (stopping_.load()) return;
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(serverPort_);
  client_.store(client);
  server_.store(server);
  if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::shutdown(client, SHUT_RDWR);
    return;
  }
  const int on = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (stopping_.load()) return;
  std::thread upstream([this, client, server] { Pump(client, server, false); });
  Pump(server, client, true);
  upstream.join();
}

void ChunkingRelay::Pump(int from, int to, bool chunked) {
  std::mt19937 random(seed_);
  std::uniform_int_distribution<std::size_t> pieceSize(1, 97);
  std::uniform_int_distribution<int> trickleOne(0, 49);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const auto size = static_cast<std::size_t>(got);
    bool ok = true;
    if (!chunked) {
      ok = WriteAll(to, buffer, size);
    } else {
      const bool trickle = trickleOne(random) == 0;
      for (std::size_t at = 0; ok && at < size;) {
        const std::size_t piece = trickle ? 1 : std::min(pieceSize(random), size - at);
        ok = WriteAll(to, buffer + at, piece);
        pieces_.fetch_add(1);
        at += piece;
      }
    }
    if (!ok) break;
  }
  // The other direction ends as well.
  ::shutdown(to, SHUT_RDWR);
  ::shutdown(from, SHUT_RDWR);
}

}  // namespace zefo::testing
