#include "zefosim/virtual_scale.h"

#include "endpoints.h"
#include "zefosim/listing.h"
#include "zefosim/module_service.h"

namespace zefosim {
namespace {

// A fresh engine for every connection, all sharing one listing and device.
EngineFactory EnginesFor(const Options& options, std::shared_ptr<const Listing> listing,
                         std::shared_ptr<DeviceState> device) {
  return [&options, listing = std::move(listing), device = std::move(device)] {
    return std::make_unique<ScaleEngine>(options, listing, device);
  };
}

// Over the network the scale's serial line runs at the rate the Ethernet
// module's baud code sets.
EngineFactory AtModuleRate(EngineFactory makeEngine, std::shared_ptr<const ModuleService> module) {
  return [makeEngine = std::move(makeEngine), module = std::move(module)] {
    auto engine = makeEngine();
    engine->setLineRate([module] { return ModuleService::rateOfCode(module->baudCode()); });
    return engine;
  };
}

}  // namespace

VirtualScale::VirtualScale(Options options)
    : options_(std::move(options)),
      listing_(std::make_shared<Listing>(makeRecordSource(options_.records, options_.seed, options_.recordsFile),
                                         options_.identity, options_.faults)),
      device_(std::make_shared<DeviceState>()),
      module_(std::make_shared<ModuleService>(options_.module)) {}

VirtualScale::~VirtualScale() { stop(); }

std::uint16_t VirtualScale::listenTcp(const std::string& address, std::uint16_t port) {
  auto endpoint = std::make_unique<TcpEndpoint>(
      address, port, AtModuleRate(EnginesFor(options_, listing_, device_), module_), options_.verbose);
  const auto bound = endpoint->port();
  std::lock_guard lock(endpointsMutex_);
  tcp_.push_back(std::move(endpoint));
  return bound;
}

std::uint16_t VirtualScale::listenUdp(const std::string& address, std::uint16_t port) {
  auto endpoint = std::make_unique<UdpEndpoint>(
      address, port, AtModuleRate(EnginesFor(options_, listing_, device_), module_), options_.verbose);
  const auto bound = endpoint->port();
  std::lock_guard lock(endpointsMutex_);
  udp_.push_back(std::move(endpoint));
  return bound;
}

std::string VirtualScale::openPty() {
  auto endpoint = std::make_unique<PtyEndpoint>(EnginesFor(options_, listing_, device_), options_.verbose);
  auto path = endpoint->path();
  std::lock_guard lock(endpointsMutex_);
  pty_.push_back(std::move(endpoint));
  return path;
}

void VirtualScale::serveModule(const std::string& address) {
  auto endpoint = std::make_unique<ModuleEndpoint>(address, module_, options_.verbose);
  std::lock_guard lock(endpointsMutex_);
  modules_.push_back(std::move(endpoint));
}

void VirtualScale::stop() {
  std::lock_guard lock(endpointsMutex_);
  tcp_.clear();
  udp_.clear();
  pty_.clear();
  modules_.clear();
}

std::vector<std::string> VirtualScale::recordLines() const {
  std::vector<std::string> lines;
  lines.reserve(listing_->count());
  for (std::uint64_t position = 1; position <= listing_->count(); ++position) {
    lines.push_back(listing_->recordLine(position));
  }
  return lines;
}

std::uint64_t VirtualScale::recordCount() const { return listing_->count(); }

std::vector<std::string> VirtualScale::headerLines() const {
  std::vector<std::string> lines;
  for (int number = 1; number <= Listing::kHeaderLines; ++number) lines.push_back(listing_->headerLine(number));
  return lines;
}

std::vector<std::string> VirtualScale::moduleCommands() const { return module_->commands(); }
std::vector<std::string> VirtualScale::firmwareLines() const { return device_->firmwareLines(); }
std::vector<FirmwareEvent> VirtualScale::firmwareEvents() const { return device_->firmwareEvents(); }
std::vector<std::uint8_t> VirtualScale::moduleFirmwareImage() const { return module_->firmwareImage(); }
int VirtualScale::moduleBaudCode() const { return module_->baudCode(); }
int VirtualScale::moduleParityCode() const { return module_->parityCode(); }
WifiStatus VirtualScale::wifiStatus() const { return device_->wifi(); }
std::vector<std::string> VirtualScale::wifiCommands() const { return device_->wifiCommands(); }

}  // namespace zefosim
