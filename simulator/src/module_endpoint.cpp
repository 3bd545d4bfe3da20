#include <sys/socket.h>

#include <vector>

#include "endpoints.h"
#include "net_address.h"
#include "receive_log.h"

namespace zefosim {

ModuleEndpoint::ModuleEndpoint(const std::string& address, std::shared_ptr<ModuleService> service, bool verbose)
    : socket_(bindSocket(SOCK_DGRAM, makeAddress(address, kServicePort))),
      label_("module " + hostAndPort(address, kServicePort)),
      service_(std::move(service)),
      verbose_(verbose) {
  thread_.start("sim-module", [this] { serve(); });
}

void ModuleEndpoint::serve() {
  std::vector<char> input(64 * 1024);
  const ReceiveLog log(verbose_, label_);
  while (!thread_.stopRequested()) {
    if (!thread_.waitReadable(socket_.get(), -1, label_)) continue;
    SocketAddress sender;
    const auto datagram = receiveDatagram(socket_.get(), input, sender);
    if (!datagram) continue;
    log(*datagram);
    if (const auto reply = service_->handle(*datagram)) {
      ::sendto(socket_.get(), reply->data(), reply->size(), 0, sender.get(), sender.length);
    }
  }
}

}  // namespace zefosim
