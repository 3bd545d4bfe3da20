#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "zefosim/scale_engine.h"

namespace zefosim::testing {

// Generous: the machine is shared and slow at times; tests only wait this
// long when something is already wrong.
constexpr std::chrono::seconds kPatience{10};

// Everything an engine has due at `now`, joined.
std::string drain(ScaleEngine& engine, ScaleEngine::Clock::time_point now);

// Reads from a stream until `lines` CR LF lines have arrived or patience runs out.
std::vector<std::string> readLines(int fd, std::size_t lines);
// Writes all of `text`.
void writeAll(int fd, const std::string& text);

// A loopback address of this test process's own (n = 0 or 1), for sockets
// on fixed ports: two runs on one machine must not meet there.
std::string loopbackAddressOfThisRun(int n);

// Sends a datagram to address:port and waits for one reply ("" on none).
std::string udpExchange(const std::string& address, unsigned short port, const std::string& datagram);

}  // namespace zefosim::testing
