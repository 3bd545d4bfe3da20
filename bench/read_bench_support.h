#ifndef ZEFO_BENCH_READ_BENCH_SUPPORT_H
#define ZEFO_BENCH_READ_BENCH_SUPPORT_H

#include <chrono>
#include <cstdint>
#include <string>

#include "core/zefo_scale.h"

// What the alibi read benchmarks share: the minimal client that sets the
// limit, and a read through the library as the manager drives it.
namespace zefobench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed);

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
