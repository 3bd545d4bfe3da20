#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "service_thread.h"
#include "unique_fd.h"
#include "zefosim/module_service.h"
#include "zefosim/scale_engine.h"

namespace zefosim {

using EngineFactory = std::function<std::unique_ptr<ScaleEngine>()>;

// Each endpoint serves on a thread of its own from construction until it is
// destroyed; the thread is the last member so it stops before the rest goes.

// Accepts one client after another; each connection gets a fresh session.
class TcpEndpoint {
 public:
  TcpEndpoint(const std::string& address, std::uint16_t port, EngineFactory makeEngine, bool verbose);
  std::uint16_t port() const { return port_; }

 private:
  void serve();

  UniqueFd listener_;
  std::uint16_t port_;
  std::string label_;
  EngineFactory makeEngine_;
  bool verbose_;
  ServiceThread thread_;
};

// Answers the sender of the last datagram from the bound socket. A datagram
// from a new sender starts a fresh session.
class UdpEndpoint {
 public:
  // Replies longer than this go out as several datagrams.
  static constexpr std::size_t kMaxDatagram = 512;

  UdpEndpoint(const std::string& address, std::uint16_t port, EngineFactory makeEngine, bool verbose);
  std::uint16_t port() const { return port_; }

 private:
  void serve();

  UniqueFd socket_;
  std::uint16_t port_;
  std::string label_;
  EngineFactory makeEngine_;
  bool verbose_;
  ServiceThread thread_;
};

// A pseudo-terminal whose slave end clients open as a serial port. The
// endpoint keeps a slave descriptor of its own so that the master never sees
// the hang-up of a client that closes and opens again.
//
// The terminal outlives its clients, and with it what they leave behind: the
// exclusive-use flag, which would refuse every later open by an ordinary
// user, and replies nobody read. So the endpoint watches the slave's opens and
// closes, and when the last client has gone it clears both and starts a fresh
// session.
class PtyEndpoint {
 public:
  PtyEndpoint(EngineFactory makeEngine, bool verbose);
  const std::string& path() const { return path_; }

 private:
  void serve();
  // Reads the open and close events; true when the last client has closed.
  bool lastClientGone(int& clients);
  void forgetLastClient();
  // The rate the client set; 0 when it is none of the scale's rates.
  int lineRate() const;

  UniqueFd master_;
  UniqueFd slave_;
  UniqueFd openWatch_;
  std::string path_;
  EngineFactory makeEngine_;
  bool verbose_;
  ServiceThread thread_;
};

// The Ethernet module's service channel on UDP port 65535 of one address.
class ModuleEndpoint {
 public:
  static constexpr std::uint16_t kServicePort = 65535;

  ModuleEndpoint(const std::string& address, std::shared_ptr<ModuleService> service, bool verbose);

 private:
  void serve();

  UniqueFd socket_;
  std::string label_;
  std::shared_ptr<ModuleService> service_;
  bool verbose_;
  ServiceThread thread_;
};

}  // namespace zefosim
