#ifndef ZEFO_TESTS_USB_DRIVER_RIG_H
#define ZEFO_TESTS_USB_DRIVER_RIG_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zefo::testing {

// Points the library at the stand-in driver, sets the stand-in up through
// its environment variables and reads back the calls it recorded. Every
// variable set here is cleared again at TearDown.
class UsbDriverRig : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets one of the stand-in's ZEFO_FAKE_D2XX_ variables ("DEVICES", ...).
  void Set(const std::string& name, const std::string& value);
  // Makes the library look for the driver in a file that does not exist.
  void RemoveDriver();
  std::string MissingDriverFile() const;

  // Every call the stand-in recorded, one "FT_Name arguments" a line.
  std::vector<std::string> Calls() const;
  // The recorded calls of one function, with their arguments.
  std::vector<std::string> CallsOf(const std::string& function) const;
  void ForgetCalls();

 private:
  std::string logFile_;
  std::vector<std::string> variables_;
};

}  // namespace zefo::testing

#endif
