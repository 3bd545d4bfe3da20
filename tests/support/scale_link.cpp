#include "scale_link.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/com_ports.h"

namespace zefo::testing {

std::string LoopbackAddressOfThisProcess(int subnet) {
  return "127.0." + std::to_string(subnet) + "." + std::to_string(1 + ::getpid() % 250);
}

void ConnectOver(Link link, CZEFOScale& scale, zefosim::VirtualScale& simulator, const LinkSetup& setup) {
  if (link == Link::tcp) {
    const auto port = simulator.listenTcp(setup.address);
    if (setup.serveModule) simulator.serveModule(setup.address);
    scale.SetConnectionKind(2);
    ASSERT_TRUE(scale.SetParameter("protokol", "tcp"));
    ASSERT_TRUE(scale.SetParameter("ip", setup.address.c_str()));
    ASSERT_TRUE(scale.SetParameter("port", std::to_string(port).c_str()));
  } else {
    ::setenv(kComPortsVariable, ("COM7=" + simulator.openPty()).c_str(), 1);
    scale.SetConnectionKind(0);
    ASSERT_TRUE(scale.SetParameter("COM", "7"));
    if (!setup.baud.empty()) {
      ASSERT_TRUE(scale.SetParameter("baud", setup.baud.c_str()));
    }
  }
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
}

}  // namespace zefo::testing
