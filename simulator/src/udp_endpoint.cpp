#include <sys/socket.h>

#include <algorithm>
#include <vector>

#include "endpoints.h"
#include "net_address.h"
#include "receive_log.h"
#include "stream_pump.h"

namespace zefosim {

UdpEndpoint::UdpEndpoint(const std::string& address, std::uint16_t port, EngineFactory makeEngine, bool verbose)
    : socket_(bindSocket(SOCK_DGRAM, makeAddress(address, port))),
      port_(boundPort(socket_.get())),
      label_("udp " + hostAndPort(address, port_)),
      makeEngine_(std::move(makeEngine)),
      verbose_(verbose) {
  thread_.start("sim-udp", [this] { serve(); });
}

void UdpEndpoint::serve() {
  std::vector<char> input(64 * 1024);
  std::unique_ptr<ScaleEngine> engine;
  SocketAddress peer;
  const ReceiveLog log(verbose_, label_);
  std::string output;
  while (!thread_.stopRequested()) {
    if (engine) {
      while (engine->takeWrite(ScaleEngine::Clock::now(), output)) {
        for (std::size_t at = 0; at < output.size(); at += kMaxDatagram) {
          const auto size = std::min(kMaxDatagram, output.size() - at);
          // A datagram the socket cannot take now is lost, as on a real network.
          ::sendto(socket_.get(), output.data() + at, size, 0, peer.get(), peer.length);
        }
      }
    }
    const int timeout = engine ? pollTimeout(engine->nextDue()) : -1;
    if (!thread_.waitReadable(socket_.get(), timeout, label_)) continue;
    SocketAddress sender;
    const auto datagram = receiveDatagram(socket_.get(), input, sender);
    if (!datagram) continue;
    if (!engine || !sender.sameAs(peer)) {
      engine = makeEngine_();
      peer = sender;
    }
    log(*datagram);
    engine->receive(*datagram, ScaleEngine::Clock::now());
  }
}

}  // namespace zefosim
