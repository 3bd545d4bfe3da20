#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "endpoints.h"
#include "net_address.h"
#include "stream_pump.h"
#include "system_error.h"

namespace zefosim {

TcpEndpoint::TcpEndpoint(const std::string& address, std::uint16_t port, EngineFactory makeEngine, bool verbose)
    : listener_(bindSocket(SOCK_STREAM, makeAddress(address, port))),
      port_(boundPort(listener_.get())),
      label_("tcp " + hostAndPort(address, port_)),
      makeEngine_(std::move(makeEngine)),
      verbose_(verbose) {
  if (::listen(listener_.get(), 8) != 0) throw systemError(label_, "listen", errno);
  thread_.start("sim-tcp", [this] { serve(); });
}

void TcpEndpoint::serve() {
  while (!thread_.stopRequested()) {
    if (!thread_.waitReadable(listener_.get(), -1, label_)) continue;
    SocketAddress peer;
    UniqueFd client(::accept4(listener_.get(), peer.get(), &peer.length, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!client.valid()) continue;  // the client gave up before we took it
    const int on = 1;
    ::setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const auto engine = makeEngine_();
    PendingWrite pending;
    pumpStream(client.get(), *engine, pending, thread_, ReceiveLog(verbose_, label_ + " from " + describe(peer)));
  }
}

}  // namespace zefosim
