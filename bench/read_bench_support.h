#ifndef ZEFO_BENCH_READ_BENCH_SUPPORT_H
#define ZEFO_BENCH_READ_BENCH_SUPPORT_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/zefo_scale.h"

// What the alibi read benchmarks share: the minimal client that sets the
// limit, and a read through the library as the manager drives it.
namespace zefobench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed);

// CPU time of the calling thread.
double ThreadCpuSeconds();
// CPU time of this process's threads whose name starts with `name` (the
// system keeps 15 characters of a name).
double NamedThreadCpuSeconds(const std::string& name);

// The middle value (the mean of the two middle ones for an even count): the
// figure of a few rounds least moved by other work on the machine.
double Median(std::vector<double> values);

// The least a client can do: write a request, read the reply line, repeat.
// Works on any connected descriptor (socket or terminal); owns it.
class ListingClient {
 public:
  explicit ListingClient(int fd);
  ListingClient(const ListingClient&) = delete;
  ListingClient& operator=(const ListingClient&) = delete;
  ~ListingClient();

  // Returns the number of record lines read.
  std::uint64_t ReadListing();

 private:
  void Write(const std::string& text);
  std::string NextLine();

  const int fd_;
  std::string pending_;
};

struct LibraryRead {
  std::int64_t records = 0;
  double listenerCpuSeconds = 0;  // the listener thread's CPU time
};

// Reads the whole alibi memory of a connected scale object; throws when
// the read fails.
LibraryRead ReadThroughLibrary(zefo::CZEFOScale& scale);

}  // namespace zefobench

#endif
