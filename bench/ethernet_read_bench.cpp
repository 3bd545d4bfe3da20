// A whole alibi read from the virtual scale on loopback, through the library
// as the manager drives it, against the limits: a minimal C++ client and a
// plain Python script doing the same request/response exchange with the
// same server over TCP, and a minimal client over UDP.
//
//   ethernet_read_bench [records=100000] [rounds=3]
//
// Prints records per second of each per round, the library's own time per
// record (the CPU time of its listener and receive threads) against the
// time the record line takes on a 115200 baud serial line, and at the end
// the medians of the rounds as figures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_figure.h"
#include "core/transport_factory.h"
#include "core/zefo_scale.h"
#include "read_bench_support.h"
#include "zefosim/virtual_scale.h"

namespace {

using zefobench::Clock;
using zefobench::Seconds;

constexpr const char* kAddress = "127.0.0.1";

int ConnectedSocket(int type, std::uint16_t port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  if (type == SOCK_STREAM) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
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

struct ClientRead {
  double rate = 0;        // records per second
  double cpuSeconds = 0;  // the client thread's CPU time
};

ClientRead ReadWithMinimalClient(int type, std::uint16_t port) {
  const double cpuBefore = zefobench::ThreadCpuSeconds();
  const auto start = Clock::now();
  std::uint64_t records = 0;
  {
    zefobench::ListingClient client(ConnectedSocket(type, port));
    records = client.ReadListing();
  }
  return {static_cast<double>(records) / Seconds(Clock::now() - start), zefobench::ThreadCpuSeconds() - cpuBefore};
}

// The script times itself from its connect on: the interpreter's start-up
// is not part of the read.
double ReadWithPythonScript(std::uint16_t port) {
  const std::string command =
      std::string("/usr/bin/python3 ") + ZEFO_PYTHON_CLIENT + " " + kAddress + " " + std::to_string(port);
  const std::unique_ptr<FILE, int (*)(FILE*)> script(::popen(command.c_str(), "r"), ::pclose);
  if (!script) throw std::runtime_error("cannot start " + command);
  unsigned long long records = 0;
  double seconds = 0;
  if (std::fscanf(script.get(), "%llu %lf", &records, &seconds) != 2 || seconds <= 0) {
    throw std::runtime_error("the Python client gave no figures: " + command);
  }
  return static_cast<double>(records) / seconds;
}

struct LibraryRead {
  double rate = 0;
  std::int64_t records = 0;
  double cpuSeconds = 0;  // listener and receive thread
};

LibraryRead ReadThroughLibrary(const char* protocol, std::uint16_t port) {
  zefo::CZEFOScale scale;
  scale.SetConnectionKind(zefo::kEthernetKind);
  scale.SetParameter("protokol", protocol);
  scale.SetParameter("ip", kAddress);
  scale.SetParameter("port", std::to_string(port).c_str());
  const auto start = Clock::now();
  if (!scale.Connect()) throw std::runtime_error(std::string("Connect: ") + scale.GetParameter("lasterror"));
  const auto read = zefobench::ReadThroughLibrary(scale);
  LibraryRead result;
  result.rate = static_cast<double>(read.records) / Seconds(Clock::now() - start);
  result.records = read.records;
  result.cpuSeconds = read.listenerCpuSeconds + zefobench::NamedThreadCpuSeconds("EthernetReceiver");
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
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  try {
    zefosim::Options options;
    options.records = records;
    zefosim::VirtualScale simulator(options);
    const std::uint16_t tcpPort = simulator.listenTcp(kAddress);
    const std::uint16_t udpPort = simulator.listenUdp(kAddress);
    // 10 bit times per byte: start, 8 data, stop.
    const double wireSeconds = AverageLineBytes(simulator) * 10.0 / 115200.0;

    std::printf("alibi read of %llu records from %s, TCP port %u, UDP port %u\n",
                static_cast<unsigned long long>(records), kAddress, static_cast<unsigned>(tcpPort),
                static_cast<unsigned>(udpPort));
    std::vector<double> versusMinimal, versusPython, ownMicroseconds, udpVersusMinimal;
    for (int round = 1; round <= rounds; ++round) {
      const ClientRead minimal = ReadWithMinimalClient(SOCK_STREAM, tcpPort);
      const double python = ReadWithPythonScript(tcpPort);
      const LibraryRead library = ReadThroughLibrary("tcp", tcpPort);
      const double ownPerRecord = library.cpuSeconds / static_cast<double>(library.records);
      const double minimalPerRecord = minimal.cpuSeconds / static_cast<double>(records);
      std::printf(
          "round %d TCP: minimal client %.0f records/s, Python %.0f records/s, library %.0f records/s; "
          "library/minimal %.2f, library/Python %.2f\n",
          round, minimal.rate, python, library.rate, library.rate / minimal.rate, library.rate / python);
      std::printf(
          "round %d TCP: library's own time %.1f us per record (the minimal client's %.1f us), "
          "wire time at 115200 baud %.1f us, share %.2f%%\n",
          round, ownPerRecord * 1e6, minimalPerRecord * 1e6, wireSeconds * 1e6, 100.0 * ownPerRecord / wireSeconds);

      const ClientRead udpMinimal = ReadWithMinimalClient(SOCK_DGRAM, udpPort);
      const LibraryRead udpLibrary = ReadThroughLibrary("udp", udpPort);
      std::printf("round %d UDP: minimal client %.0f records/s, library %.0f records/s, library/minimal %.2f\n", round,
                  udpMinimal.rate, udpLibrary.rate, udpLibrary.rate / udpMinimal.rate);

      versusMinimal.push_back(library.rate / minimal.rate);
      versusPython.push_back(library.rate / python);
      ownMicroseconds.push_back(ownPerRecord * 1e6);
      udpVersusMinimal.push_back(udpLibrary.rate / udpMinimal.rate);
    }
    using zefobench::Limit;
    using zefobench::Median;
    zefobench::PrintFigure("ethernet_tcp_library_vs_minimal", Median(versusMinimal), Limit::AtLeast, 0.9);
    zefobench::PrintFigure("ethernet_tcp_library_vs_python", Median(versusPython), Limit::AtLeast, 1.0);
    zefobench::PrintFigure("ethernet_tcp_library_cpu_us_per_record", Median(ownMicroseconds), Limit::AtMost, 10);
    zefobench::PrintFigure("ethernet_udp_library_vs_minimal", Median(udpVersusMinimal), Limit::AtLeast, 0.8);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ethernet_read_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
