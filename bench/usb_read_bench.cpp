// A whole alibi read over the USB transport from the stand-in driver's
// virtual scale, through the library as the manager drives it, against the
// limit: a minimal client doing the same request/response exchange with the
// same driver functions.
//
//   usb_read_bench [records=2000] [rounds=3]
//
// Prints records per second for both, the library's share of the limit and
// the processor time of its listener thread.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/zefo_scale.h"
#include "read_bench_support.h"
#include "transports/d2xx_driver.h"
#include "transports/usb_device_list.h"

namespace {

using zefobench::Clock;
using zefobench::Seconds;
namespace d2xx = zefo::d2xx;

void Check(d2xx::Status status, const char* what) {
  if (status != d2xx::kOk)
    throw std::runtime_error(std::string(what) + " failed with status " + std::to_string(status));
}

// The next CR LF line; bytes after it wait in `pending`.
std::string ReadLine(d2xx::Handle handle, std::string& pending) {
  char buffer[1000];
  std::size_t end;
  while ((end = pending.find("\r\n")) == std::string::npos) {
    d2xx::Dword queued = 0;
    Check(d2xx::GetQueueStatus(handle, &queued), "FT_GetQueueStatus");
    d2xx::Dword received = 0;
    const d2xx::Dword asked = std::clamp<d2xx::Dword>(queued, 1, sizeof buffer);
    Check(d2xx::Read(handle, buffer, asked, &received), "FT_Read");
    pending.append(buffer, received);
  }
  std::string line = pending.substr(0, end + 2);
  pending.erase(0, end + 2);
  return line;
}

void Write(d2xx::Handle handle, const std::string& text) {
  d2xx::Dword written = 0;
  Check(d2xx::Write(handle, text.data(), static_cast<d2xx::Dword>(text.size()), &written), "FT_Write");
}

// The least a client can do: request, read the reply line, repeat.
std::uint64_t ReadWithMinimalClient() {
  zefo::LoadUsbDriver();
  d2xx::Handle handle = nullptr;
  Check(d2xx::Open(0, &handle), "FT_Open");
  Check(d2xx::SetTimeouts(handle, 100, 20), "FT_SetTimeouts");
  std::string pending;
  Write(handle, "Salibiprn\r\n");
  for (int header = 0; header < 5; ++header) ReadLine(handle, pending);
  std::uint64_t records = 0;
  for (;;) {
    Write(handle, "Salibinext\r\n");
    if (ReadLine(handle, pending).find("Malibiprn") != std::string::npos) break;
    ++records;
  }
  d2xx::Close(handle);
  zefo::UnloadUsbDriver();
  return records;
}

zefobench::LibraryRead ReadThroughLibrary() {
  zefo::CZEFOScale scale;
  scale.SetConnectionKind(1);
  scale.SetParameter("device", "1");
  scale.SetParameter("baud", "115200");
  if (!scale.Connect()) throw std::runtime_error(std::string("Connect: ") + scale.GetParameter("lasterror"));
  const auto read = zefobench::ReadThroughLibrary(scale);
  scale.Disconnect();
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string records = argc > 1 ? argv[1] : "2000";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  ::setenv("ZEFOSCALE_FTD2XX", ZEFO_FAKE_FTD2XX, 1);
  ::setenv("ZEFO_FAKE_D2XX_RECORDS", records.c_str(), 1);
  try {
    std::printf("alibi read of %s records over USB from the stand-in driver\n", records.c_str());
    double bestClient = 0;
    double bestLibrary = 0;
    for (int round = 1; round <= rounds; ++round) {
      auto start = Clock::now();
      const auto clientRecords = ReadWithMinimalClient();
      const double clientRate = static_cast<double>(clientRecords) / Seconds(Clock::now() - start);

      start = Clock::now();
      const auto read = ReadThroughLibrary();
      const double seconds = Seconds(Clock::now() - start);
      const double libraryRate = static_cast<double>(read.records) / seconds;

      std::printf("round %d: minimal client %.0f records/s, library %.0f records/s, ratio %.2f, listener busy %.0f%%\n",
                  round, clientRate, libraryRate, libraryRate / clientRate, 100 * read.listenerCpuSeconds / seconds);
      bestClient = std::max(bestClient, clientRate);
      bestLibrary = std::max(bestLibrary, libraryRate);
    }
    std::printf("best: minimal client %.0f records/s, library %.0f records/s, ratio %.2f\n", bestClient, bestLibrary,
                bestLibrary / bestClient);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "usb_read_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
