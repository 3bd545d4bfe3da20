#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "endpoints.h"
#include "net_address.h"
#include "receive_log.h"
#include "stream_pump.h"
#include "system_error.h"

namespace zefosim {

UdpEndpoint::UdpEndpoint(const std::string& address, std::uint16_t port, EngineFactory makeEngine, bool verbose)
    : socket_(bindSocket(SOCK_DGRAM, makeAddress(address, port))),
      port_(boundPort(socket_.get())),
      label_("udp " + address + ":" + std::to_string(port_)),
      makeEngine_(std::move(makeEngine)),
      verbose_(verbose) {
  thread_.start("sim-udp", [this] { serve(); });
}

void UdpEndpoint::serve() {
  std::vector<char> input(64 * 1024);
  std::unique_ptr<ScaleEngine> engine;
  sockaddr_in peer{};
  const ReceiveLog log(verbose_, label_);
  std::string output;
  while (!thread_.stopRequested()) {
    if (engine) {
      while (engine->takeWrite(ScaleEngine::Clock::now(), output)) {
        for (std::size_t at = 0; at < output.size(); at += kMaxDatagram) {
          const auto size = std::min(kMaxDatagram, output.size() - at);
          // A datagram the socket cannot take now is lost, as on a real network.
          ::sendto(socket_.get(), output.data() + at, size, 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        }
      }
    }
    pollfd fds[2] = {{thread_.wakeFd(), POLLIN, 0}, {socket_.get(), POLLIN, 0}};
    const int timeout = engine ? pollTimeout(engine->nextDue()) : -1;
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) throw systemError(label_, "poll", errno);
    if (!(fds[1].revents & POLLIN)) continue;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const auto n =
        ::recvfrom(socket_.get(), input.data(), input.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0) continue;
    if (!engine || sender.sin_addr.s_addr != peer.sin_addr.s_addr || sender.sin_port != peer.sin_port) {
      engine = makeEngine_();
      peer = sender;
    }
    const std::string_view bytes(input.data(), static_cast<std::size_t>(n));
    log(bytes);
    engine->receive(bytes, ScaleEngine::Clock::now());
  }
}

}  // namespace zefosim
