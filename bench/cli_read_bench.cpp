// The command-line tool's read against the library's read alone, from the
// virtual scale over TCP on loopback: what the tool adds (fetching and
// formatting every record, the table, the CSV file, the progress) must cost
// at most a tenth of the read itself.
//
//   cli_read_bench [records=20000] [rounds=5]
//
// Each round reads once through the library alone and once through the
// tool's read command into a CSV file; the fastest of each counts, which
// keeps a noisy shared machine out of the ratio.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "bench_figure.h"
#include "cli_options.h"
#include "commands.h"
#include "core/transport_factory.h"
#include "core/zefo_scale.h"
#include "read_bench_support.h"
#include "zefosim/virtual_scale.h"

namespace {

using zefobench::Clock;
using zefobench::Seconds;

constexpr double kMostOverhead = 1.10;

void Connect(zefo::CZEFOScale& scale, std::uint16_t port) {
  scale.SetConnectionKind(zefo::kEthernetKind);
  scale.SetParameter("ip", "127.0.0.1");
  scale.SetParameter("port", std::to_string(port).c_str());
  if (!scale.Connect()) throw std::runtime_error("cannot connect to the virtual scale");
}

// Connecting and disconnecting count on both sides: the tool does both.
double LibraryReadSeconds(std::uint16_t port) {
  zefo::CZEFOScale scale;
  const auto start = Clock::now();
  Connect(scale, port);
  zefobench::ReadThroughLibrary(scale);
  scale.Disconnect();
  return Seconds(Clock::now() - start);
}

double ToolReadSeconds(std::uint16_t port, const std::string& file) {
  zefo::CZEFOScale scale;
  const auto options = zefocli::ParseCommandLine(
      {"--eth", "127.0.0.1:" + std::to_string(port), "--quiet", "read", "-o", file, "--format", "csv"});
  const auto start = Clock::now();
  const int status = zefocli::RunCommand(scale, options);
  const double seconds = Seconds(Clock::now() - start);
  if (status != 0) throw std::runtime_error("the tool's read failed");
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20'000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  zefosim::Options options;
  options.records = records;
  zefosim::VirtualScale simulator(options);
  const std::uint16_t port = simulator.listenTcp("127.0.0.1", 0);
  const std::string file =
      (std::filesystem::temp_directory_path() / ("cli_read_bench." + std::to_string(::getpid()) + ".csv")).string();

  double library = std::numeric_limits<double>::max();
  double tool = std::numeric_limits<double>::max();
  for (int round = 0; round < rounds; ++round) {
    library = std::min(library, LibraryReadSeconds(port));
    tool = std::min(tool, ToolReadSeconds(port, file));
  }
  // The tool writes a checksum beside every CSV file.
  std::filesystem::remove(file);
  std::filesystem::remove(file + ".sha256");
  std::printf("%llu records: library alone %.0f records/s, tool into CSV %.0f records/s\n",
              static_cast<unsigned long long>(records), static_cast<double>(records) / library,
              static_cast<double>(records) / tool);
  const bool within = zefobench::PrintFigure("cli_read_time_over_library_read", tool / library,
                                             zefobench::Limit::AtMost, kMostOverhead);
  return within ? 0 : 1;
}
