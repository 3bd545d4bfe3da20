#pragma once

#include <memory>
#include <string>

#include "io_helpers.h"
#include "zefosim/listing.h"
#include "zefosim/scale_engine.h"

namespace zefosim::testing {

// One engine session driven by hand, with time standing still unless a test
// moves it.
struct EngineRig {
  explicit EngineRig(Options o = {})
      : options(std::move(o)),
        listing(std::make_shared<Listing>(makeRecordSource(options.records, options.seed, options.recordsFile),
                                          options.identity, options.faults)),
        device(std::make_shared<DeviceState>()),
        engine(options, listing, device) {}

  // Sends `request` and returns what is due right away.
  std::string ask(const std::string& request) {
    engine.receive(request, now);
    return drain(engine, now);
  }

  Options options;
  std::shared_ptr<const Listing> listing;
  std::shared_ptr<DeviceState> device;
  ScaleEngine engine;
  ScaleEngine::Clock::time_point now{};
};

inline Options withRecords(std::uint64_t count) {
  Options options;
  options.records = count;
  return options;
}

}  // namespace zefosim::testing
