#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/zefo_scale.h"
#include "fuzz_transport.h"

// The listener cutting the peer's bytes into lines and the scale's reply
// handler following them: the alibi read from its first header line on, a
// standing SI, and the scale firmware update with and without its command.
// Whatever comes, every read and update reports exactly one final status.
namespace {

using namespace std::chrono_literals;
using zefo::fuzzing::FuzzInput;
using zefo::fuzzing::FuzzTransport;

std::atomic<int> finalStatuses{0};
std::atomic<int> headerStatuses{0};

void CountAlibiStatus(int status) {
  if (status == kAlibiHeaderComplete) {
    ++headerStatuses;
  } else {
    ++finalStatuses;
  }
}

void CountFirmwareStatus(int) { ++finalStatuses; }
void IgnoreProgress(double) {}
std::atomic<int> readings{0};
void CountReading(WeightReading) { ++readings; }

std::string firmwarePath;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

constexpr std::int64_t kRecordsLooked = 50;

enum Command : std::uint8_t { kAlibi, kStandingSI, kTimedSI, kFirmwareWithCommand, kFirmwareLines, kCommandCount };

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char path[] = "/tmp/zefo-fuzz-firmwareXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  const std::string lines = ":0100000000FF\r\n:0100010011ED\r\n:00000001FF\r\n";
  if (write(fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) return 1;
  close(fd);
  firmwarePath = path;
  std::atexit([] { unlink(firmwarePath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const auto command = static_cast<Command>(input.Byte() % kCommandCount);
  const std::uint8_t shape = input.Byte();
  // Low bits: the chunk size; the top bit: let the command run into its
  // silence time-out instead of stopping it once the bytes are delivered.
  const std::size_t chunkSize = shape & 0x7f;
  const bool waitForSilence = (shape & 0x80) != 0 && command == kAlibi;
  finalStatuses = 0;
  headerStatuses = 0;
  readings = 0;

  zefo::CZEFOScale scale;
  auto owned = std::make_unique<FuzzTransport>(input.Rest(), chunkSize);
  FuzzTransport& transport = *owned;
  scale.UseTransport(std::move(owned));
  Require(scale.Connect(), "connect");

  bool started = false;
  switch (command) {
    case kAlibi:
      started = scale.ReadAlibi(IgnoreProgress, CountAlibiStatus);
      break;
    case kStandingSI:
      started = scale.StartSI(CountReading, 0);
      break;
    case kTimedSI:
      started = scale.StartSI(CountReading, 300);
      break;
    case kFirmwareWithCommand:
    case kFirmwareLines:
      started = scale.UpdateFirmware(firmwarePath.c_str(), command == kFirmwareWithCommand, false, IgnoreProgress,
                                     CountFirmwareStatus);
      break;
    default:
      break;
  }
  Require(started, "command started");
  // A command ends at its last line (an SI at its first) or takes every byte.
  const auto ended = [] { return finalStatuses.load() > 0 || readings.load() > 0; };
  Require(WaitFor([&] { return transport.Drained() || ended(); }, 10s), "the listener takes every byte");
  // Two silences of the read, with the repeated request between them.
  if (waitForSilence) Require(WaitFor([] { return finalStatuses.load() > 0; }, 5s), "a silent read ends by itself");
  Require(scale.StopListener(), "stop");

  const bool reports = command == kAlibi || command == kFirmwareWithCommand || command == kFirmwareLines;
  if (reports) Require(finalStatuses.load() == 1, "exactly one final status");
  Require(headerStatuses.load() <= 1, "at most one header status");
  // Whatever the read stored can be asked for, up to the first index past
  // the end.
  for (std::int64_t index = 1; index <= kRecordsLooked; ++index) {
    try {
      scale.GetAlibiRecord(index);
    } catch (const std::out_of_range&) {
      break;
    } catch (const std::invalid_argument&) {
      // a record line whose stability field is no number
    }
  }
  scale.GetDeviceInfo();
  return 0;
}
