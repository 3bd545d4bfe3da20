#include <gtest/gtest.h>

#include <set>

#include "platform/com_ports.h"

namespace zefo {
namespace {

struct ListCase {
  const char* text;
  ComPortMap expected;
};

TEST(ParseComPortList, ReadsPairsAndSkipsWhatIsNotOne) {
  const ListCase cases[] = {
      {"", {}},
      {"COM7=/dev/pts/3", {{7, "/dev/pts/3"}}},
      {"COM7=/dev/pts/3,COM8=/dev/ttyUSB0", {{7, "/dev/pts/3"}, {8, "/dev/ttyUSB0"}}},
      {" COM7 = /dev/pts/3 ,\tCOM8=/dev/ttyUSB0 ", {{7, "/dev/pts/3"}, {8, "/dev/ttyUSB0"}}},
      {"com12=/dev/ttyACM0", {{12, "/dev/ttyACM0"}}},
      {"COM7=/dev/pts/3,COM7=/dev/pts/4", {{7, "/dev/pts/3"}}},
      {"COM0=/dev/pts/3", {}},
      {"COM-1=/dev/pts/3", {}},
      {"COM=/dev/pts/3", {}},
      {"COMx=/dev/pts/3", {}},
      {"COM07=/dev/pts/3", {}},
      {"COM99999999999=/dev/pts/3", {}},
      {"COM7=", {}},
      {"COM7", {}},
      {"TTY7=/dev/pts/3", {}},
      {",,COM9=/dev/ttyS8,", {{9, "/dev/ttyS8"}}},
      {"COM5=/dev/a=b", {{5, "/dev/a=b"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseComPortList(c.text), c.expected) << '"' << c.text << '"';
  }
}

struct DeviceCase {
  const char* device;
  std::optional<std::uint32_t> number;
};

TEST(ComNumberOfDevice, FollowsTheThreeDeviceFamilies) {
  const DeviceCase cases[] = {
      {"ttyS0", 1},         {"ttyS31", 32},       {"ttyS32", std::nullopt}, {"ttyUSB0", 33},
      {"ttyUSB3", 36},      {"ttyUSB31", 64},     {"ttyUSB32", std::nullopt}, {"ttyACM0", 65},
      {"ttyACM10", 75},     {"ttyS", std::nullopt}, {"ttyS01", std::nullopt}, {"ttyS-1", std::nullopt},
      {"ttyUSB0x", std::nullopt}, {"tty0", std::nullopt}, {"pts/3", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComNumberOfDevice(c.device), c.number) << c.device;
    // The way back gives the same name.
    if (c.number) {
      EXPECT_EQ(DeviceNameOfComNumber(*c.number), c.device);
    }
  }
}

TEST(DeviceNameOfComNumber, HasNoDeviceForZeroOrBeyondTheLastFamily) {
  EXPECT_EQ(DeviceNameOfComNumber(0), std::nullopt);
  EXPECT_EQ(DeviceNameOfComNumber(0xFFFFFFFFu), std::nullopt);
}

TEST(ResolveComPort, ExplicitMappingWinsOverTheDeviceFamilies) {
  const ComPortMap explicitPorts = {{1, "/dev/pts/9"}, {100000, "/dev/pts/2"}};
  EXPECT_EQ(ResolveComPort(1, explicitPorts), "/dev/pts/9");
  EXPECT_EQ(ResolveComPort(100000, explicitPorts), "/dev/pts/2");
  EXPECT_EQ(ResolveComPort(2, explicitPorts), "/dev/ttyS1");
  EXPECT_EQ(ResolveComPort(36, explicitPorts), "/dev/ttyUSB3");
  EXPECT_EQ(ResolveComPort(65, explicitPorts), "/dev/ttyACM0");
  EXPECT_EQ(ResolveComPort(0xFFFFFFFFu, explicitPorts), std::nullopt);
}

TEST(MergeComPorts, ListsExistingPortsOnceInNumberOrder) {
  const std::set<std::string> present = {"/dev/pts/3", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyUSB0", "/dev/ttyACM1",
                                         "/dev/ttyS5"};
  const auto exists = [&](const std::string& path) { return present.contains(path); };
  const ComPortMap explicitPorts = {
      {40, "/dev/pts/3"},     // listed under its explicit number
      {3, "/dev/ttyS5"},      // ttyS5 would be COM6: listed once, as COM3
      {6, "/dev/pts/77"},     // gone: not listed, and COM6 is not ttyS5 either
  };
  const std::vector<std::string> devices = {"ttyUSB0", "ttyS2", "ttyS0", "ttyACM1", "ttyS5", "ttyS9", "console"};

  const std::vector<ComPort> expected = {
      {1, "/dev/ttyS0"}, {3, "/dev/ttyS5"}, {33, "/dev/ttyUSB0"}, {40, "/dev/pts/3"}, {66, "/dev/ttyACM1"},
  };
  EXPECT_EQ(MergeComPorts(explicitPorts, devices, exists), expected);
}

}  // namespace
}  // namespace zefo
