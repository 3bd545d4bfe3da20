#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zefosim/options.h"

namespace zefosim {

// The Ethernet module's service channel: one datagram in, at most one out.
// Safe to use from any thread.
class ModuleService {
 public:
  static constexpr std::size_t kBlockSize = 128;

  explicit ModuleService(ModuleOptions options);

  std::optional<std::string> handle(std::string_view datagram);

  std::vector<std::string> commands() const;
  // The blocks of the last upload, joined in block order.
  std::vector<std::uint8_t> firmwareImage() const;
  int baudCode() const;
  // The serial rate of a baud code, 0 for a code outside the table.
  static int rateOfCode(int code);
  int parityCode() const;
  // "A" mac "/" owner "/" mode, the mode "N" while the module runs its
  // firmware and "L" while its loader waits for one.

 private:
  std::optional<std::string> answer(std::string_view datagram);
  std::string storeBlock(std::string_view datagram);
  std::string status() const;  // with mutex_ held

  const ModuleOptions options_;
  mutable std::mutex mutex_;  // guards every field below
  std::vector<std::string> commands_;
  int baudCode_;
  int parityCode_ = 0;
  bool loggedIn_ = false;
  bool loaderMode_;
  bool uploading_ = false;
  int rateSwitchesLost_ = 0;
  std::map<std::uint16_t, std::string> blocks_;
  std::vector<std::uint8_t> image_;
};

}  // namespace zefosim
