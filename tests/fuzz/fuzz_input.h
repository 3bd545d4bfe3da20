#ifndef ZEFO_TESTS_FUZZ_INPUT_H
#define ZEFO_TESTS_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace zefo::fuzzing {

// The bytes of one fuzz input, taken from the front.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, 0 once the input is used up.
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  // Everything not taken yet.
  std::string_view Rest() { return std::exchange(rest_, {}); }

  // Up to the next zero byte (which is dropped), or the rest.
  std::string_view Field() {
    const std::size_t end = rest_.find('\0');
    const std::string_view field = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return field;
  }

 private:
  std::string_view rest_;
};

}  // namespace zefo::fuzzing

#endif
