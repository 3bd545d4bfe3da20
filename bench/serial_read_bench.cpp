// A whole alibi read from the virtual scale over a pseudo-terminal, through
// the library as the manager drives it, against the limit: a minimal client
// doing the same request/response exchange on the same pseudo-terminal.
//
//   serial_read_bench [records=100000] [rounds=3]
//
// Prints records per second for both and the library's share of the limit
// per round, and the median share of the rounds as a figure.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_figure.h"
#include "core/zefo_scale.h"
#include "platform/com_ports.h"
#include "read_bench_support.h"
#include "zefosim/virtual_scale.h"

namespace {

using zefobench::Clock;
using zefobench::Seconds;

int OpenRaw(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  termios line{};
  ::tcgetattr(fd, &line);
  ::cfmakeraw(&line);
  ::tcsetattr(fd, TCSANOW, &line);
  return fd;
}

std::int64_t ReadThroughLibrary() {
  zefo::CZEFOScale scale;
  scale.SetConnectionKind(0);
  scale.SetParameter("COM", "7");
  scale.SetParameter("baud", "115200");
  if (!scale.Connect()) throw std::runtime_error(std::string("Connect: ") + scale.GetParameter("lasterror"));
  const auto read = zefobench::ReadThroughLibrary(scale);
  scale.Disconnect();
  return read.records;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  try {
    zefosim::Options options;
    options.records = records;
    zefosim::VirtualScale simulator(options);
    const std::string path = simulator.openPty();
    ::setenv(zefo::kComPortsVariable, ("COM7=" + path).c_str(), 1);

    std::printf("alibi read of %llu records over %s\n", static_cast<unsigned long long>(records), path.c_str());
    std::vector<double> shares;
    for (int round = 1; round <= rounds; ++round) {
      auto start = Clock::now();
      std::uint64_t clientRecords = 0;
      {
        zefobench::ListingClient client(OpenRaw(path));
        clientRecords = client.ReadListing();
      }
      const double clientRate = static_cast<double>(clientRecords) / Seconds(Clock::now() - start);

      start = Clock::now();
      const auto libraryRecords = ReadThroughLibrary();
      const double libraryRate = static_cast<double>(libraryRecords) / Seconds(Clock::now() - start);

      std::printf("round %d: minimal client %.0f records/s, library %.0f records/s, ratio %.2f\n", round, clientRate,
                  libraryRate, libraryRate / clientRate);
      shares.push_back(libraryRate / clientRate);
    }
    zefobench::PrintFigure("pty_library_vs_minimal", zefobench::Median(shares), zefobench::Limit::AtLeast, 0.9);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "serial_read_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
