#include "transports/serial_receiver.h"

#include <array>
#include <chrono>
#include <string_view>
#include <utility>

namespace zefo {
namespace {

// Only a safety net: a stop wakes the wait at once.
constexpr std::chrono::milliseconds kWaitSlice(1000);

}  // namespace

TWatekOdbierania::TWatekOdbierania(SerialLine& line, ReceiveBuffer& buffer, ReadTurn& turn, FailureReport reportFailure)
    : line_(line), buffer_(buffer), turn_(turn), reportFailure_(std::move(reportFailure)) {
  thread_.Start("ComListener", [this] { Execute(); });
}

TWatekOdbierania::~TWatekOdbierania() {
  thread_.RequestStop();
  line_.Wake();
  thread_.Join();
}

void TWatekOdbierania::Execute() {
  std::array<char, kReadChunkBytes> chunk;
  while (!thread_.StopRequested()) {
    // While a reader takes the line itself, only the wake-up is watched.
    if (const auto aside = turn_.ReceiverStandsAside()) {
      if (line_.WaitForWake(*aside)) return;
      continue;
    }
    const LineRead got = line_.WaitAndRead(chunk.data(), chunk.size(), kWaitSlice);
    if (got.event == LineRead::Event::kData) buffer_.Append(std::string_view(chunk.data(), got.bytes));
    if (got.event == LineRead::Event::kGone) {
      // Polling a dead device would only spin; the command in progress
      // ends by its own time-out.
      reportFailure_(got.failure);
      return;
    }
  }
}

}  // namespace zefo
