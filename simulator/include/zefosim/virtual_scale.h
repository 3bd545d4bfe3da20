#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zefosim/device_state.h"
#include "zefosim/options.h"

namespace zefosim {

// "127.0.0.1:5001" for an address text and a port, an IPv6 address in
// brackets ("[::1]:5001"): how the endpoints name themselves.
std::string hostAndPort(const std::string& address, std::uint16_t port);

class Listing;
class ModuleService;
class TcpEndpoint;
class UdpEndpoint;
class PtyEndpoint;
class ModuleEndpoint;

// A scale with its Ethernet and WiFi modules, served over real sockets and
// pseudo-terminals from threads of its own. All members may be called from any
// thread; the accessors return copies.
class VirtualScale {
 public:
  explicit VirtualScale(Options options);  // throws when the records file cannot be read
  ~VirtualScale();                         // stops every endpoint and joins its thread
  VirtualScale(const VirtualScale&) = delete;
  VirtualScale& operator=(const VirtualScale&) = delete;

  // Each returns once the endpoint serves; they throw std::runtime_error with
  // the address and the system's words when it cannot.
  std::uint16_t listenTcp(const std::string& address, std::uint16_t port = 0);  // returns the bound port
  std::uint16_t listenUdp(const std::string& address, std::uint16_t port = 0);  // returns the bound port
  std::string openPty();                                                        // returns the slave path
  void serveModule(const std::string& address);                                 // UDP address:65535

  // Record lines in listing order (newest first), with CR LF and with the
  // faults that change a line's content applied, exactly as sent.
  std::vector<std::string> recordLines() const;
  std::uint64_t recordCount() const;
  // Header lines 1 to 5 of a listing, exactly as sent.
  std::vector<std::string> headerLines() const;

  std::vector<std::string> moduleCommands() const;        // service datagrams received, in order
  std::vector<std::string> firmwareLines() const;         // scale firmware lines received, in order
  std::vector<FirmwareEvent> firmwareEvents() const;      // every step of the scale's uploads, timed
  std::vector<std::uint8_t> moduleFirmwareImage() const;  // the module's last completed upload
  int moduleBaudCode() const;
  int moduleParityCode() const;
  WifiStatus wifiStatus() const;
  std::vector<std::string> wifiCommands() const;  // what the WiFi module heard, in order

  void stop();

 private:
  const Options options_;
  const std::shared_ptr<const Listing> listing_;
  const std::shared_ptr<DeviceState> device_;
  const std::shared_ptr<ModuleService> module_;
  std::mutex endpointsMutex_;  // guards the four endpoint lists
  std::vector<std::unique_ptr<TcpEndpoint>> tcp_;
  std::vector<std::unique_ptr<UdpEndpoint>> udp_;
  std::vector<std::unique_ptr<PtyEndpoint>> pty_;
  std::vector<std::unique_ptr<ModuleEndpoint>> modules_;
};

}  // namespace zefosim
