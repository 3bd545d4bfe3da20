#pragma once

#include <string>
#include <string_view>

#include "zefosim/device_state.h"
#include "zefosim/line_splitter.h"
#include "zefosim/options.h"

namespace zefosim {

// Answers AT commands the way an ESP8266 with echo off does, keeping its
// settings in the shared device state.
class WifiResponder {
 public:
  WifiResponder(WifiOptions options, DeviceState& device);

  // Bytes from the host; returns what the module sends back.
  std::string receive(std::string_view bytes);
  void reset();

 private:
  std::string answer(const std::string& line);
  std::string setMode(std::string_view arguments);
  std::string join(std::string_view arguments);
  std::string joinedNetwork(const std::string& command) const;
  std::string setDhcp(std::string_view arguments);
  std::string setStaticAddress(std::string_view arguments);
  std::string stationAddress(const std::string& command) const;
  std::string scan() const;
  std::string saveTransparentLink(std::string_view arguments);

  WifiOptions options_;
  DeviceState& device_;
  LineSplitter splitter_;
  int plusSigns_ = 0;  // '+' seen at the start of a line, towards "+++"
};

}  // namespace zefosim
