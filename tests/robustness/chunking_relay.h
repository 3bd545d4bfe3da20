#ifndef ZEFO_TESTS_CHUNKING_RELAY_H
#define ZEFO_TESTS_CHUNKING_RELAY_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace zefo::testing {

// A TCP relay on 127.0.0.1 between one client and a server: what the client
// sends goes on as it is; what the server sends reaches the client cut into
// pieces of random size, now and then one byte at a time, each piece its
// own segment.
class ChunkingRelay {
 public:
  // Relays to the server at 127.0.0.1:serverPort; throws std::runtime_error
  // when it cannot listen.
  ChunkingRelay(std::uint16_t serverPort, std::uint32_t seed);
  ~ChunkingRelay();  // closes both sides and joins its threads
  ChunkingRelay(const ChunkingRelay&) = delete;
  ChunkingRelay& operator=(const ChunkingRelay&) = delete;

  std::uint16_t Port() const { return port_; }
  std::uint64_t Pieces() const { return pieces_.load(); }

 private:
  void Serve();
  void Pump(int from, int to, bool chunked);

  const std::uint16_t serverPort_;
  const std::uint32_t seed_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  // Set once both connections stand; each pump closes nothing of its own.
  std::atomic<int> client_{-1};
  std::atomic<int> server_{-1};
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> pieces_{0};
  std::thread thread_;
};

}  // namespace zefo::testing

#endif
