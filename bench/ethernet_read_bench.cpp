// A whole alibi read from the virtual scale over TCP on loopback, through
// the library as the manager drives it, against the limit: a minimal client
// doing the same request/response exchange with the same server.
//
//   ethernet_read_bench [records=100000] [rounds=1]
//
// Prints records per second for both, the library's share of the limit, and
// the library's own time per record (the CPU time of its listener and
// receive threads) against the time the record line takes on a 115200 baud
// serial line, which the module must carry it over anyway.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/transport_factory.h"
#include "core/zefo_scale.h"
#include "read_bench_support.h"
#include "zefosim/virtual_scale.h"

namespace {

using zefobench::Clock;
using zefobench::Seconds;

constexpr const char* kAddress = "127.0.0.1";

int ConnectedSocket(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, kAddress, &to.sin_addr);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    throw std::runtime_error("connect failed");
  }
  return fd;
}

// CPU time of this process's threads whose name starts with `name`.
double NamedThreadCpuSeconds(const std::string& name) {
  long ticks = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string threadName;
    std::getline(std::ifstream(task.path() / "comm"), threadName);
    if (threadName.rfind(name, 0) != 0) continue;
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // After the name: the state is field 3, utime field 14, stime field 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
      if (index >= 14) ticks += std::stol(field);
    }
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct LibraryRead {
  std::int64_t records = 0;
  double cpuSeconds = 0;  // listener and receive thread
};

LibraryRead ReadThroughLibrary(std::uint16_t port) {
  zefo::CZEFOScale scale;
  scale.SetConnectionKind(zefo::kEthernetKind);
  scale.SetParameter("ip", kAddress);
  scale.SetParameter("port", std::to_string(port).c_str());
  if (!scale.Connect()) throw std::runtime_error(std::string("Connect: ") + scale.GetParameter("lasterror"));
  const auto read = zefobench::ReadThroughLibrary(scale);
  LibraryRead result;
  result.records = read.records;
  result.cpuSeconds = read.listenerCpuSeconds + NamedThreadCpuSeconds("EthernetReceive");  // 15 characters kept
  scale.Disconnect();
  return result;
}

double AverageLineBytes(const zefosim::VirtualScale& simulator) {
  const auto lines = simulator.recordLines();
  double bytes = 0;
  for (const auto& line : lines) bytes += static_cast<double>(line.size());
  return lines.empty() ? 0 : bytes / static_cast<double>(lines.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  try {
    zefosim::Options options;
    options.records = records;
    zefosim::VirtualScale simulator(options);
    const std::uint16_t port = simulator.listenTcp(kAddress);
    // 10 bit times per byte: start, 8 data, stop.
    const double wireSeconds = AverageLineBytes(simulator) * 10.0 / 115200.0;

    std::printf("alibi read of %llu records over TCP %s:%u\n", static_cast<unsigned long long>(records), kAddress,
                static_cast<unsigned>(port));
    for (int round = 1; round <= rounds; ++round) {
      auto start = Clock::now();
      std::uint64_t clientRecords = 0;
      {
        zefobench::ListingClient client(ConnectedSocket(port));
        clientRecords = client.ReadListing();
      }
      const double clientRate = static_cast<double>(clientRecords) / Seconds(Clock::now() - start);

      start = Clock::now();
      const LibraryRead read = ReadThroughLibrary(port);
      const double librarySeconds = Seconds(Clock::now() - start);
      const auto libraryRecords = static_cast<double>(read.records);
      const double ownPerRecord = read.cpuSeconds / libraryRecords;

      std::printf("round %d: minimal client %.0f records/s, library %.0f records/s, ratio %.2f (aim >= 0.6)\n", round,
                  clientRate, libraryRecords / librarySeconds, libraryRecords / librarySeconds / clientRate);
      std::printf(
          "round %d: library's own time %.1f us per record (%.1f us with the round trip), "
          "wire time at 115200 baud %.1f us, share %.2f%% (limit 1%%)\n",
          round, ownPerRecord * 1e6, librarySeconds / libraryRecords * 1e6, wireSeconds * 1e6,
          100.0 * ownPerRecord / wireSeconds);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ethernet_read_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
