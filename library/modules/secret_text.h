#ifndef ZEFO_MODULES_SECRET_TEXT_H
#define ZEFO_MODULES_SECRET_TEXT_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zefo {

// A text that must not outlive its use in memory (a network password and
// the commands that carry it): every buffer it held is wiped before it is
// given back, when the text changes and when the object ends.
class SecretText {
 public:
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { Wipe(); }

  void Assign(std::string_view value);
  // Writes a new text with `fill`, which must not write more than
  // `capacity` bytes: the buffer is sized once, so no copy is left behind.
  void Compose(std::size_t capacity, const std::function<void(std::string&)>& fill);
  const std::string& Text() const { return text_; }
  void Wipe();

 private:
  std::string text_;
};

}  // namespace zefo

#endif
