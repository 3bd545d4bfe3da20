#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/zefo_scale.h"
#include "fuzz_transport.h"

// The scale's answers to the SW9 and Sx3 queries, the SI readings and the
// short commands' acknowledgements.
namespace {

using namespace std::chrono_literals;
using zefo::fuzzing::FuzzInput;
using zefo::fuzzing::FuzzTransport;

std::atomic<int> readings{0};

void CountReading(WeightReading reading) {
  if (!reading.valid) std::abort();
  ++readings;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

enum Query : std::uint8_t { kSW9, kSx3, kSI, kST, kSL, kQueryCount };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const auto query = static_cast<Query>(input.Byte() % kQueryCount);
  const std::size_t chunkSize = input.Byte() & 0x3f;
  const std::string_view reply = input.Rest();
  readings = 0;

  zefo::CZEFOScale scale;
  auto owned = std::make_unique<FuzzTransport>(reply, chunkSize);
  FuzzTransport& transport = *owned;
  scale.UseTransport(std::move(owned));
  Require(scale.Connect(), "connect");

  switch (query) {
    case kSW9: {
      const DeviceInfo info = scale.QuerySW9(100);
      Require(info.type != nullptr && info.productionDate != nullptr && info.info4 != nullptr &&
                  info.info5 != nullptr && info.info7 != nullptr,
              "every text of the answer is there");
      break;
    }
    case kSx3: {
      const WeightReading reading = scale.QuerySx3(100);
      Require(reading.valid == !reply.empty(), "a reading is valid when an answer came");
      break;
    }
    case kSI:
      Require(scale.StartSI(CountReading, 0), "SI started");
      // The reading ends the command at the first line.
      for (int waited = 0; !transport.Drained() && readings.load() == 0; ++waited) {
        Require(waited < 10'000, "the listener takes every byte");
        std::this_thread::sleep_for(1ms);
      }
      Require(scale.StopListener(), "stop");
      break;
    case kST:
      scale.SendST(100);
      break;
    case kSL:
      scale.SendSL(12.5, 100);
      break;
    default:
      break;
  }
  return 0;
}
