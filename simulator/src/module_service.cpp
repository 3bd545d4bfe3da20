#include "zefosim/module_service.h"

namespace zefosim {
namespace {

constexpr std::string_view kAccepted = "A";
constexpr std::string_view kRefused = "F";

// "PBR3": the digit after the prefix, within 0 to `highest`.
std::optional<int> codeAfter(std::string_view datagram, std::string_view prefix, int highest) {
  if (datagram.size() != prefix.size() + 1 || !datagram.starts_with(prefix)) return std::nullopt;
  const int code = datagram.back() - '0';
  if (code < 0 || code > highest) return std::nullopt;
  return code;
}

}  // namespace

ModuleService::ModuleService(ModuleOptions options)
    : options_(std::move(options)), baudCode_(options_.baudCode), loaderMode_(options_.startInLoaderMode) {}

std::optional<std::string> ModuleService::handle(std::string_view datagram) {
  std::lock_guard lock(mutex_);
  commands_.emplace_back(datagram);
  return answer(datagram);
}

std::optional<std::string> ModuleService::answer(std::string_view datagram) {
  if (datagram.empty()) return std::nullopt;
  if (datagram.front() == 'D' && datagram.size() > 3) return storeBlock(datagram);
  if (datagram == "L") {
    if (options_.refuseLogin) return std::string(kRefused);
    loggedIn_ = true;
    return std::string(kAccepted);
  }
  if (datagram == "O") {
    loggedIn_ = false;
    return std::string(kAccepted);
  }
  if (datagram == "X") return status();
  if (datagram == "V") return "A" + options_.version;
  if (datagram == "GBR") return std::string(kAccepted) + static_cast<char>('0' + baudCode_);
  if (const auto code = codeAfter(datagram, "PBR", 7)) {
    if (rateSwitchesLost_ < options_.loseRateSwitches) {
      ++rateSwitchesLost_;
      return std::nullopt;
    }
    baudCode_ = *code;
    return std::string(kAccepted);
  }
  if (const auto code = codeAfter(datagram, "PPR", 2)) {
    parityCode_ = *code;
    return std::string(kAccepted);
  }
  if (datagram == "N") {
    // Only a logged-in host may restart the module into its loader.
    if (!loggedIn_) return std::string(kRefused);
    loaderMode_ = true;
    return std::string(kAccepted);
  }
  if (datagram == "Q") {
    if (!loaderMode_) return std::string(kRefused);
    uploading_ = true;
    blocks_.clear();
    return std::string(kAccepted);
  }
  if (datagram == "E") {
    if (!uploading_) return std::string(kRefused);
    image_.clear();
    for (const auto& [number, bytes] : blocks_) image_.insert(image_.end(), bytes.begin(), bytes.end());
    uploading_ = false;
    loaderMode_ = false;
    return std::string(kAccepted);
  }
  return std::string(kRefused);
}

std::string ModuleService::storeBlock(std::string_view datagram) {
  const auto data = datagram.substr(3);
  if (!uploading_ || data.size() > kBlockSize) return std::string(kRefused);
  const auto number = static_cast<std::uint16_t>(static_cast<unsigned char>(datagram[1]) << 8 |
                                                 static_cast<unsigned char>(datagram[2]));
  if (number == options_.refuseBlock) return std::string(kRefused);
  blocks_[number] = std::string(data);
  return std::string(kAccepted);
}

std::vector<std::string> ModuleService::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<std::uint8_t> ModuleService::firmwareImage() const {
  std::lock_guard lock(mutex_);
  return image_;
}

int ModuleService::baudCode() const {
  std::lock_guard lock(mutex_);
  return baudCode_;
}

int ModuleService::rateOfCode(int code) {
  constexpr int kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return code >= 0 && code < 8 ? kRates[code] : 0;
}

int ModuleService::parityCode() const {
  std::lock_guard lock(mutex_);
  return parityCode_;
}

std::string ModuleService::status() const {
  return "A" + options_.mac + "/" + options_.owner + "/" + (loaderMode_ ? "L" : "N");
}

}  // namespace zefosim
