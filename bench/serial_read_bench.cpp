// A whole alibi read from the virtual scale over a pseudo-terminal, through
// the library as the manager drives it, against the limit: a minimal client
// doing the same request/response exchange on the same pseudo-terminal.
//
//   serial_read_bench [records=100000] [rounds=1]
//
// Prints records per second for both and the library's share of the limit,
// per round and for the best round of each (the least disturbed by other
// work on the machine).
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/zefo_scale.h"
#include "platform/com_ports.h"
#include "zefosim/virtual_scale.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// The least a client can do: write a request, read the reply line, repeat.
class MinimalClient {
 public:
  explicit MinimalClient(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    termios line{};
    ::tcgetattr(fd_, &line);
    ::cfmakeraw(&line);
    ::tcsetattr(fd_, TCSANOW, &line);
  }
  MinimalClient(const MinimalClient&) = delete;
  MinimalClient& operator=(const MinimalClient&) = delete;
  ~MinimalClient() { ::close(fd_); }

  // Returns the number of record lines read.
  std::uint64_t ReadListing() {
    Write("Salibiprn\r\n");
    for (int header = 0; header < 5; ++header) NextLine();
    std::uint64_t records = 0;
    for (;;) {
      Write("Salibinext\r\n");
      if (NextLine().find("Malibiprn") != std::string::npos) return records;
      ++records;
    }
  }

 private:
  void Write(const std::string& text) {
    if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("short write");
    }
  }

  std::string NextLine() {
    for (;;) {
      const auto end = pending_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end + 2);
        pending_.erase(0, end + 2);
        return line;
      }
      pollfd watched{fd_, POLLIN, 0};
      if (::poll(&watched, 1, 2000) <= 0) throw std::runtime_error("the scale went silent");
      char chunk[4096];
      const ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got <= 0) throw std::runtime_error("read failed");
      pending_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  const int fd_;
  std::string pending_;
};

// The library's callbacks carry no context.
std::mutex doneMutex;  // guards finalStatus
std::condition_variable doneChanged;
int finalStatus = -1;

void OnProgress(double) {}

void OnStatus(int status) {
  if (status != kAlibiListingComplete && status != kAlibiFailed) return;
  {
    std::lock_guard lock(doneMutex);
    finalStatus = status;
  }
  doneChanged.notify_all();
}

std::int64_t ReadThroughLibrary() {
  {
    std::lock_guard lock(doneMutex);
    finalStatus = -1;
  }
  zefo::CZEFOScale scale;
  scale.SetConnectionKind(0);
  scale.SetParameter("COM", "7");
  scale.SetParameter("baud", "115200");
  if (!scale.Connect()) throw std::runtime_error(std::string("Connect: ") + scale.GetParameter("lasterror"));
  scale.ReadAlibi(OnProgress, OnStatus);
  std::unique_lock lock(doneMutex);
  doneChanged.wait(lock, [] { return finalStatus != -1; });
  if (finalStatus != kAlibiListingComplete) throw std::runtime_error("the library's read failed");
  lock.unlock();
  const std::int64_t count = scale.GetAlibiRecordCount();
  scale.Disconnect();
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  try {
    zefosim::Options options;
    options.records = records;
    zefosim::VirtualScale simulator(options);
    const std::string path = simulator.openPty();
    ::setenv(zefo::kComPortsVariable, ("COM7=" + path).c_str(), 1);

    std::printf("alibi read of %llu records over %s\n", static_cast<unsigned long long>(records), path.c_str());
    double bestClient = 0;
    double bestLibrary = 0;
    for (int round = 1; round <= rounds; ++round) {
      auto start = Clock::now();
      std::uint64_t clientRecords = 0;
      {
        MinimalClient client(path);
        clientRecords = client.ReadListing();
      }
      const double clientRate = static_cast<double>(clientRecords) / Seconds(Clock::now() - start);

      start = Clock::now();
      const auto libraryRecords = ReadThroughLibrary();
      const double libraryRate = static_cast<double>(libraryRecords) / Seconds(Clock::now() - start);

      std::printf("round %d: minimal client %.0f records/s, library %.0f records/s, ratio %.2f\n", round, clientRate,
                  libraryRate, libraryRate / clientRate);
      bestClient = std::max(bestClient, clientRate);
      bestLibrary = std::max(bestLibrary, libraryRate);
    }
    std::printf("best: minimal client %.0f records/s, library %.0f records/s, ratio %.2f\n", bestClient, bestLibrary,
                bestLibrary / bestClient);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "serial_read_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
