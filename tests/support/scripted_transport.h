#ifndef ZEFO_TESTS_SCRIPTED_TRANSPORT_H
#define ZEFO_TESTS_SCRIPTED_TRANSPORT_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/interfejs.h"

namespace zefo::testing {

// A transport for tests: delivers scripted replies in chosen chunks at
// chosen times and records everything sent. Receive behaves like the real
// transports: it hands over what is waiting at once and otherwise waits up
// to 100 ms for the next chunk.
class ScriptedTransport final : public CInterfejs {
 public:
  using Milliseconds = std::chrono::milliseconds;

  // Makes `chunk` available `delay` after the chunk queued before it came
  // due (or after now, when none is waiting).
  void Deliver(std::string chunk, Milliseconds delay = Milliseconds(0));
  // Each time `request` is sent, these chunks are queued as reply, each one
  // `delay` after the one before.
  void ReplyTo(std::string request, std::vector<std::string> chunks, Milliseconds delay = Milliseconds(0));
  // Only the next `times` sends of `request` are answered (the first, second...).
  void ReplyTimes(std::string request, int times, std::vector<std::string> chunks);

  std::vector<std::string> Sent() const;
  int SentCount(const std::string& request) const;
  // Waits until `count` texts have been sent; false on time-out.
  bool WaitForSent(std::size_t count, Milliseconds timeout) const;
  // Receives that came back empty, each after its whole 100 ms wait: a
  // sign of how long a reader has seen nothing, whatever the machine's load.
  std::size_t EmptyReceives() const;
  // Waits until `count` receives in all have come back empty; false on time-out.
  bool WaitForEmptyReceives(std::size_t count, Milliseconds timeout) const;

  bool ApplyBaudRate(bool accepted) override { return accepted; }
  bool ApplyParity(bool accepted) override { return accepted; }
  bool SetParameter(const char* name, const char* value) override;
  bool Open() override;
  bool Close() override;
  bool IsOpen() override;
  bool Send(const std::string& text) override;
  bool Receive(std::string& out, int& count) override;
  bool SetReadTimeout(int) override { return true; }

 private:
  struct Chunk {
    std::string bytes;
    std::chrono::steady_clock::time_point due;
  };
  struct Rule {
    std::vector<std::string> chunks;
    Milliseconds delay;
    int remaining;  // -1: always
  };

  void QueueLocked(std::string chunk, Milliseconds delay);

  mutable std::mutex mutex_;  // guards every field below
  mutable std::condition_variable changed_;
  std::deque<Chunk> pending_;
  std::multimap<std::string, Rule> rules_;
  std::vector<std::string> sent_;
  bool open_ = false;
  std::size_t emptyReceives_ = 0;
};

}  // namespace zefo::testing

#endif
