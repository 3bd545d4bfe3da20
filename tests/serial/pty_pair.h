#ifndef ZEFO_TESTS_SERIAL_PTY_PAIR_H
#define ZEFO_TESTS_SERIAL_PTY_PAIR_H

#include <chrono>
#include <string>
#include <string_view>

namespace zefo::testing {

// A pseudo-terminal the test drives from the master side; the code under
// test opens the slave by its path, as it would a real serial port.
class PtyPair {
 public:
  PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair();

  const std::string& SlavePath() const { return slavePath_; }
  // The test's own descriptor of the slave, for looking at its settings.
  int SlaveFd() const { return slaveFd_; }

  void Write(std::string_view bytes);
  // Reads until `count` bytes came or the time is up.
  std::string Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The scale side goes away, as when a converter is pulled out.
  void CloseMaster();

 private:
  int masterFd_ = -1;
  int slaveFd_ = -1;
  std::string slavePath_;
};

}  // namespace zefo::testing

#endif
