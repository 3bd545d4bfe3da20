#pragma once

#include <string>

#include "core/zefo_scale.h"
#include "zefosim/virtual_scale.h"

// A scale object connected to the in-process virtual scale over a real link.
namespace zefo::testing {

enum class Link { tcp, pseudoTerminal };

struct LinkSetup {
  // Over TCP: where the scale listens. The module's service port is fixed,
  // so a test that serves the module needs an address of its process's own.
  std::string address = "127.0.0.1";
  bool serveModule = false;
  // Over the pseudo-terminal: the line rate, or empty to keep the object's.
  std::string baud{};
};

// "127.0.N.x" with x taken from the process id: parallel test processes
// each serve the module on an address of their own.
std::string LoopbackAddressOfThisProcess(int subnet);

// Connects over `link` (COM7 stands for the pseudo-terminal); a failure is
// a fatal test failure, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void ConnectOver(Link link, CZEFOScale& scale, zefosim::VirtualScale& simulator, const LinkSetup& setup = {});

}  // namespace zefo::testing
