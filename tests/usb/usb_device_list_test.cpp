#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/zefo_scale.h"
#include "usb_driver_rig.h"

// The switch to the USB kind loads the driver and lists its devices; "count",
// "active" and "device" work on that list.
namespace zefo {
namespace {

using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

class UsbDeviceList : public testing::UsbDriverRig {};

TEST_F(UsbDeviceList, TwoDevicesAreCountedAndTheSecondIsOpenedByItsNumber) {
  Set("DEVICES", "2");
  CZEFOScale scale;
  scale.SetConnectionKind(1);
  EXPECT_STREQ(scale.GetParameter("count"), "2");
  EXPECT_STREQ(scale.GetParameter("active"), "0");

  // A number outside the list is taken without complaint and changes nothing.
  EXPECT_TRUE(scale.SetParameter("device", "5"));
  EXPECT_FALSE(scale.Connect());
  EXPECT_STREQ(scale.GetParameter("active"), "0");
  EXPECT_TRUE(CallsOf("FT_Open").empty());

  ASSERT_TRUE(scale.SetParameter("baud", "19200"));
  ASSERT_TRUE(scale.SetParameter("device", "2"));
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
  EXPECT_STREQ(scale.GetParameter("active"), "2");
  EXPECT_EQ(CallsOf("FT_Open"), Strings{"FT_Open 1"});
  EXPECT_EQ(CallsOf("FT_SetDataCharacteristics"), Strings{"FT_SetDataCharacteristics 8 0 0"});
  EXPECT_EQ(CallsOf("FT_SetBaudRate"), Strings{"FT_SetBaudRate 19200"});
  EXPECT_STREQ(scale.GetParameter("lasterror"), "Urządzenie USB otwarte [4114,1]. Status:0");
  EXPECT_TRUE(scale.Disconnect());
  EXPECT_EQ(CallsOf("FT_Close").size(), 1u);
}

TEST_F(UsbDeviceList, EveryEntryComesFromItsOwnNodeOfTheDriversList) {
  // The driver fills nodes of its own layout: an entry read at the wrong
  // place shows from the second device on.
  Set("DEVICES", "3");
  CZEFOScale scale;
  scale.SetConnectionKind(1);
  ASSERT_STREQ(scale.GetParameter("count"), "3");
  for (const auto& [device, position, location] :
       {std::tuple{"1", "0", "4113"}, std::tuple{"2", "1", "4114"}, std::tuple{"3", "2", "4115"}}) {
    ASSERT_TRUE(scale.SetParameter("device", device));
    ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
    EXPECT_STREQ(scale.GetParameter("lasterror"),
                 (std::string("Urządzenie USB otwarte [") + location + "," + position + "]. Status:0").c_str());
    EXPECT_EQ(CallsOf("FT_Open").back(), std::string("FT_Open ") + position);
    ASSERT_TRUE(scale.Disconnect());
  }
}

TEST_F(UsbDeviceList, WithoutTheDriverNothingIsListedAndTheErrorSaysWhatToDo) {
  RemoveDriver();
  CZEFOScale scale;
  scale.SetConnectionKind(1);
  EXPECT_STREQ(scale.GetParameter("count"), "?");
  EXPECT_STREQ(scale.GetParameter("active"), "?");
  EXPECT_TRUE(scale.SetParameter("device", "1"));
  EXPECT_FALSE(scale.Connect());
  const std::string error = scale.GetParameter("lasterror");
  EXPECT_THAT(error, HasSubstr(MissingDriverFile()));
  EXPECT_THAT(error, HasSubstr("install FTDI's D2XX driver"));
  EXPECT_THAT(error, HasSubstr("/dev/ttyUSB"));
}

TEST_F(UsbDeviceList, ADeviceWithoutLocationSpoilsTheListAndTheDriverIsAskedToReload) {
  Set("DEVICES", "2");
  Set("UNLOCATED", "2");
  CZEFOScale scale;
  scale.SetConnectionKind(1);
  EXPECT_STREQ(scale.GetParameter("count"), "?");
  EXPECT_STREQ(scale.GetParameter("active"), "?");
  EXPECT_EQ(CallsOf("FT_Reload"), Strings{"FT_Reload 0 0"});
  EXPECT_TRUE(scale.SetParameter("device", "1"));
  EXPECT_FALSE(scale.Connect());
  EXPECT_THAT(std::string(scale.GetParameter("lasterror")), HasSubstr("choose the USB connection again"));
}

TEST_F(UsbDeviceList, NoDeviceMeansNoList) {
  Set("DEVICES", "0");
  CZEFOScale scale;
  scale.SetConnectionKind(1);
  EXPECT_STREQ(scale.GetParameter("count"), "?");
  EXPECT_FALSE(scale.Connect());
  EXPECT_TRUE(CallsOf("FT_Reload").empty());
}

TEST_F(UsbDeviceList, EachSwitchToUsbListsTheDevicesAfresh) {
  Set("DEVICES", "1");
  CZEFOScale scale;
  scale.SetConnectionKind(1);
  EXPECT_STREQ(scale.GetParameter("count"), "1");
  Set("DEVICES", "3");
  EXPECT_STREQ(scale.GetParameter("count"), "1");
  scale.SetConnectionKind(0);
  EXPECT_EQ(scale.GetParameter("count"), nullptr);
  scale.SetConnectionKind(1);
  EXPECT_STREQ(scale.GetParameter("count"), "3");
  // Setting USB again while USB also starts afresh, without a choice.
  ASSERT_TRUE(scale.SetParameter("device", "3"));
  scale.SetConnectionKind(1);
  EXPECT_FALSE(scale.Connect());
}

TEST_F(UsbDeviceList, LeavingUsbClosesTheOpenDeviceBeforeTheDriverGoes) {
  CZEFOScale scale;
  scale.SetConnectionKind(1);
  ASSERT_TRUE(scale.SetParameter("device", "1"));
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
  scale.SetConnectionKind(2);
  EXPECT_EQ(CallsOf("FT_Close").size(), 1u);
}

}  // namespace
}  // namespace zefo
