#include "usb_driver_rig.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "transports/usb_device_list.h"

namespace zefo::testing {

void UsbDriverRig::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  logFile_ = ::testing::TempDir() + "fake_d2xx_" + name + ".log";
  std::remove(logFile_.c_str());
  ::setenv("ZEFOSCALE_FTD2XX", ZEFO_FAKE_FTD2XX, 1);
  variables_.push_back("ZEFOSCALE_FTD2XX");
  Set("LOG", logFile_);
}

void UsbDriverRig::TearDown() {
  // A test that stopped half-way may have left the driver loaded.
  UnloadUsbDriver();
  for (const auto& variable : variables_) ::unsetenv(variable.c_str());
  std::remove(logFile_.c_str());
}

void UsbDriverRig::Set(const std::string& name, const std::string& value) {
  const std::string variable = "ZEFO_FAKE_D2XX_" + name;
  ::setenv(variable.c_str(), value.c_str(), 1);
  variables_.push_back(variable);
}

std::string UsbDriverRig::MissingDriverFile() const { return ::testing::TempDir() + "no-such-dir/libftd2xx.so"; }

void UsbDriverRig::RemoveDriver() { ::setenv("ZEFOSCALE_FTD2XX", MissingDriverFile().c_str(), 1); }

std::vector<std::string> UsbDriverRig::Calls() const {
  std::vector<std::string> calls;
  std::ifstream log(logFile_);
  for (std::string line; std::getline(log, line);) calls.push_back(line);
  return calls;
}

std::vector<std::string> UsbDriverRig::CallsOf(const std::string& function) const {
  std::vector<std::string> calls;
  for (auto& call : Calls()) {
    if (call == function || call.rfind(function + " ", 0) == 0) calls.push_back(call);
  }
  return calls;
}

void UsbDriverRig::ForgetCalls() { std::remove(logFile_.c_str()); }

}  // namespace zefo::testing
