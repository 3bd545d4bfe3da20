#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zefosim {

// Cuts a byte stream into lines ended by LF (a CR before it is dropped). A line
// that grows past the limit is thrown away as it comes and reported once its
// end arrives, so that a sender without line ends cannot exhaust memory.
class LineSplitter {
 public:
  static constexpr std::size_t kDefaultLimit = 4096;

  explicit LineSplitter(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  // Hands out the next complete line from `bytes` (consumed from the front).
  // Returns false when `bytes` ran out before a line end.
  bool next(std::string_view& bytes, std::string& line, bool& overlong);

  // The bytes of the line begun so far.
  const std::string& pending() const { return pending_; }
  void clear();

 private:
  std::size_t limit_;
  std::string pending_;
  bool overflowed_ = false;
};

}  // namespace zefosim
