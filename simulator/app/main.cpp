// zefoscale-sim: the virtual scale as a program for scripts, demos and users
// without hardware.
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

#include "command_line.h"
#include "zefosim/virtual_scale.h"

int main(int argc, char** argv) {
  zefosim::CommandLine line;
  try {
    line = zefosim::parseCommandLine(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "zefoscale-sim: " << error.what() << '\n';
    return 2;
  }
  if (line.help) {
    std::cout << zefosim::usageText();
    return 0;
  }

  // Blocked before any thread starts, so only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    zefosim::VirtualScale scale(line.options);
    for (const auto& tcp : line.tcp) {
      std::cout << "tcp " << zefosim::hostAndPort(tcp.address, scale.listenTcp(tcp.address, tcp.port)) << '\n';
    }
    for (const auto& udp : line.udp) {
      std::cout << "udp " << zefosim::hostAndPort(udp.address, scale.listenUdp(udp.address, udp.port)) << '\n';
    }
    for (int i = 0; i < line.ptys; ++i) std::cout << "pty " << scale.openPty() << '\n';
    for (const auto& address : line.modules) {
      scale.serveModule(address);
      std::cout << "module " << address << ":65535\n";
    }
    std::cout << "ready" << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    scale.stop();
  } catch (const std::exception& error) {
    std::cerr << "zefoscale-sim: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
