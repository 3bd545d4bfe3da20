#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "endpoints.h"
#include "net_address.h"
#include "receive_log.h"
#include "system_error.h"

namespace zefosim {

ModuleEndpoint::ModuleEndpoint(const std::string& address, std::shared_ptr<ModuleService> service, bool verbose)
    : socket_(bindSocket(SOCK_DGRAM, makeAddress(address, kServicePort))),
      label_("module " + address + ":" + std::to_string(kServicePort)),
      service_(std::move(service)),
      verbose_(verbose) {
  thread_.start("sim-module", [this] { serve(); });
}

void ModuleEndpoint::serve() {
  std::vector<char> input(64 * 1024);
  const ReceiveLog log(verbose_, label_);
  while (!thread_.stopRequested()) {
    pollfd fds[2] = {{thread_.wakeFd(), POLLIN, 0}, {socket_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) throw systemError(label_, "poll", errno);
    if (!(fds[1].revents & POLLIN)) continue;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const auto n =
        ::recvfrom(socket_.get(), input.data(), input.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0) continue;
    const std::string_view datagram(input.data(), static_cast<std::size_t>(n));
    log(datagram);
    if (const auto reply = service_->handle(datagram)) {
      ::sendto(socket_.get(), reply->data(), reply->size(), 0, reinterpret_cast<const sockaddr*>(&sender), length);
    }
  }
}

}  // namespace zefosim
