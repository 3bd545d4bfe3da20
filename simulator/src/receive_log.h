#pragma once

#include <string>
#include <string_view>

namespace zefosim {

// Writes what an endpoint receives to stderr, control bytes escaped, when on.
class ReceiveLog {
 public:
  ReceiveLog(bool enabled, std::string label) : enabled_(enabled), label_(std::move(label)) {}
  void operator()(std::string_view bytes) const;

 private:
  bool enabled_;
  std::string label_;
};

}  // namespace zefosim
