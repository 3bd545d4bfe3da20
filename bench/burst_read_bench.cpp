// A scale that sends its whole alibi memory at once, unasked: the listener
// must cut the burst into lines in linear time and keep every record.
//
//   burst_read_bench [records=100000]
//
// Prints, for TCP and a pseudo-terminal, the listener thread's CPU time for
// the whole burst, and as a figure its CPU time per 100,000 records against
// the limit of one second.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench_figure.h"
#include "core/zefo_scale.h"
#include "platform/com_ports.h"
#include "read_bench_support.h"
#include "zefosim/virtual_scale.h"

namespace {

zefosim::Options BurstOptions(std::uint64_t records) {
  zefosim::Options options;
  options.records = records;
  options.faults.burst = true;
  return options;
}

void Report(const char* link, const char* figure, std::uint64_t records, const zefobench::LibraryRead& read,
            double seconds) {
  if (read.records != static_cast<std::int64_t>(records)) throw std::runtime_error("records lost");
  std::printf("burst of %llu records over %s: %.2f s, listener CPU %.3f s\n", static_cast<unsigned long long>(records),
              link, seconds, read.listenerCpuSeconds);
  zefobench::PrintFigure(figure, read.listenerCpuSeconds * 100'000.0 / static_cast<double>(records),
                         zefobench::Limit::AtMost, 1.0);
}

void OverTcp(std::uint64_t records) {
  zefosim::VirtualScale simulator(BurstOptions(records));
  const auto port = simulator.listenTcp("127.0.0.1");
  zefo::CZEFOScale scale;
  scale.SetConnectionKind(2);
  scale.SetParameter("protokol", "tcp");
  scale.SetParameter("ip", "127.0.0.1");
  scale.SetParameter("port", std::to_string(port).c_str());
  if (!scale.Connect()) throw std::runtime_error("cannot connect over TCP");
  const auto started = zefobench::Clock::now();
  const auto read = zefobench::ReadThroughLibrary(scale);
  Report("TCP", "burst_tcp_listener_cpu_s_per_100k_records", records, read,
         zefobench::Seconds(zefobench::Clock::now() - started));
}

void OverPty(std::uint64_t records) {
  zefosim::VirtualScale simulator(BurstOptions(records));
  ::setenv(zefo::kComPortsVariable, ("COM7=" + simulator.openPty()).c_str(), 1);
  zefo::CZEFOScale scale;
  scale.SetConnectionKind(0);
  scale.SetParameter("COM", "7");
  scale.SetParameter("baud", "115200");
  if (!scale.Connect()) throw std::runtime_error("cannot open the pseudo-terminal");
  const auto started = zefobench::Clock::now();
  const auto read = zefobench::ReadThroughLibrary(scale);
  Report("a pseudo-terminal", "burst_pty_listener_cpu_s_per_100k_records", records, read,
         zefobench::Seconds(zefobench::Clock::now() - started));
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000;
  try {
    OverTcp(records);
    OverPty(records);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "burst_read_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
