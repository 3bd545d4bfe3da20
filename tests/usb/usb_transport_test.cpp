#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transports/usb.h"
#include "transports/usb_device_list.h"
#include "usb_driver_rig.h"

// The USB transport against the stand-in driver, one virtual scale behind
// each device.
namespace zefo {
namespace {

using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

class UsbTransport : public testing::UsbDriverRig {
 protected:
  // Loads the driver as the switch to USB does, with the settings made so far.
  CUSB& Transport() {
    if (!usb_) {
      LoadUsbDriver();
      usb_ = std::make_unique<CUSB>();
      usb_->SetParameter("device", "1");
      ForgetCalls();  // the device list's calls are not the transport's
    }
    return *usb_;
  }

  CUSB& OpenTransport() {
    EXPECT_TRUE(Transport().Open()) << Transport().GetParameter("lasterror");
    return *usb_;
  }

  std::string LastError() { return Transport().GetParameter("lasterror"); }

  void TearDown() override {
    usb_.reset();
    UsbDriverRig::TearDown();
  }

 private:
  std::unique_ptr<CUSB> usb_;
};

TEST_F(UsbTransport, OpenConfiguresTheDeviceOnceAndASecondOpenCallsNothing) {
  CUSB& usb = Transport();
  ASSERT_TRUE(usb.SetParameter("bits", "7"));
  EXPECT_FALSE(usb.SetParameter("parity", "E"));  // closed: stored, not applied
  ASSERT_TRUE(usb.Open()) << LastError();
  EXPECT_EQ(Calls(),
            (Strings{"FT_Open 0", "FT_SetTimeouts 100 20", "FT_SetDataCharacteristics 8 0 0", "FT_SetBaudRate 9600"}));
  ForgetCalls();
  EXPECT_TRUE(usb.Open());
  EXPECT_TRUE(usb.IsOpen());
  EXPECT_TRUE(Calls().empty());
  // What was stored while closed reaches the device with the next setting.
  EXPECT_TRUE(usb.SetParameter("parity", "E"));
  EXPECT_EQ(Calls(), Strings{"FT_SetDataCharacteristics 7 0 2"});
}

struct SettingCase {
  const char* name;
  const char* parameter;
  const char* value;
  bool answer;
  Strings calls;  // what the open device got
};

void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }

class UsbSettingOnOpenDevice : public UsbTransport, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(UsbSettingOnOpenDevice, ReachesTheDeviceAtOnce) {
  const SettingCase& c = GetParam();
  CUSB& usb = OpenTransport();
  ForgetCalls();
  EXPECT_EQ(usb.SetParameter(c.parameter, c.value), c.answer);
  EXPECT_EQ(Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UsbSettingOnOpenDevice,
    ::testing::Values(SettingCase{"ParityEven", "parity", "E", true, {"FT_SetDataCharacteristics 8 0 2"}},
                      SettingCase{"ParityOdd", "parity", "O", true, {"FT_SetDataCharacteristics 8 0 1"}},
                      SettingCase{"SevenBits", "bits", "7", true, {"FT_SetDataCharacteristics 7 0 0"}},
                      SettingCase{"RateOfTheTable", "baud", "115200", true, {"FT_SetBaudRate 115200"}},
                      // A rate outside the table keeps the stored one, which the device gets again.
                      SettingCase{"RateOutsideTheTable", "baud", "14400", true, {"FT_SetBaudRate 9600"}},
                      SettingCase{"LowerCaseParity", "parity", "e", false, {}},
                      SettingCase{"NineBits", "bits", "9", false, {}}, SettingCase{"NoRate", "baud", "fast", false, {}},
                      SettingCase{"UnknownName", "COM", "3", false, {}}),
    [](const ::testing::TestParamInfo<SettingCase>& param) { return std::string(param.param.name); });

TEST_F(UsbTransport, ParametersAnswerWhatIsStored) {
  CUSB& usb = Transport();
  EXPECT_STREQ(usb.GetParameter("baud"), "9600");
  EXPECT_STREQ(usb.GetParameter("parity"), "N");
  EXPECT_FALSE(usb.SetParameter("parity", "O"));
  EXPECT_STREQ(usb.GetParameter("parity"), "O");
  EXPECT_TRUE(usb.SetParameter("baud", "38400"));
  EXPECT_STREQ(usb.GetParameter("baud"), "38400");
  EXPECT_FALSE(usb.SetParameter("baud", "0"));
  EXPECT_EQ(usb.GetParameter("ip"), nullptr);
  EXPECT_TRUE(CallsOf("FT_SetBaudRate").empty());
  EXPECT_TRUE(CallsOf("FT_SetDataCharacteristics").empty());
}

struct FailureCase {
  const char* name;
  const char* failure;  // ZEFO_FAKE_D2XX_FAIL or _MISSING
  bool missing;
  bool opens;
  const char* error;   // what "lasterror" holds after Open (or Close, when it opens)
  std::size_t closes;  // driver closes asked for: every device opened is closed
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class UsbDriverFailure : public UsbTransport, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UsbDriverFailure, IsReportedAndLeavesNothingOpen) {
  const FailureCase& c = GetParam();
  Set(c.missing ? "MISSING" : "FAIL", c.failure);
  CUSB& usb = Transport();
  EXPECT_EQ(usb.Open(), c.opens);
  if (c.opens) {
    EXPECT_FALSE(usb.Close());
  }
  EXPECT_FALSE(usb.IsOpen());
  EXPECT_THAT(LastError(), HasSubstr(c.error));
  EXPECT_EQ(CallsOf("FT_Close").size(), c.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, UsbDriverFailure,
    ::testing::Values(FailureCase{"OpenRefused", "FT_Open:3", false, false,
                                  "Niepowodzenie przy otwieraniu urządzenia USB [4113,0]. Status:3", 0},
                      FailureCase{"OpenMissing", "FT_Open", true, false,
                                  "Niepowodzenie przy otwieraniu urządzenia USB [4113,0]. Status:18", 0},
                      FailureCase{"TimeoutsRefused", "FT_SetTimeouts:4", false, false,
                                  "Niepowodzenie przy konfiguracji opóźnień urządzenia USB [4113,0]. Status:4", 1},
                      FailureCase{"DataBitsRefused", "FT_SetDataCharacteristics:4", false, false,
                                  "Niepowodzenie przy konfiguracji bitów danych urządzenia USB [4113,0]. Status:4", 1},
                      FailureCase{"DataBitsMissing", "FT_SetDataCharacteristics", true, false,
                                  "Niepowodzenie przy konfiguracji bitów danych urządzenia USB [4113,0]. Status:18", 1},
                      FailureCase{"RateRefused", "FT_SetBaudRate:4", false, false, "refused 9600 baud", 1},
                      FailureCase{"CloseRefused", "FT_Close:4", false, true,
                                  "Niepowodzenie przy zamykaniu urządzenia USB [4113,0]. Status:4", 1},
                      FailureCase{"CloseMissing", "FT_Close", true, true,
                                  "Niepowodzenie przy zamykaniu urządzenia USB [4113,0]. Status:18", 0}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST_F(UsbTransport, CloseRecordsItsOutcomeAndASecondCloseCallsNothing) {
  CUSB& usb = OpenTransport();
  EXPECT_TRUE(usb.Close());
  EXPECT_EQ(LastError(), "Urządzenie USB zamknięte [4113,0]. Status:0");
  EXPECT_TRUE(usb.Close());
  EXPECT_EQ(CallsOf("FT_Close").size(), 1u);
}

TEST_F(UsbTransport, ALongTextIsWrittenWholeInPieces) {
  CUSB& usb = OpenTransport();
  std::string text(298, 'x');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  text += "\r\n";
  ForgetCalls();
  ASSERT_TRUE(usb.Send(text));
  const Strings writes = CallsOf("FT_Write");
  ASSERT_EQ(writes.size(), 2u);
  const std::string logged = text.substr(0, 298) + "\\r\\n";
  EXPECT_EQ(writes[0], "FT_Write 256 " + logged.substr(0, 256));
  EXPECT_EQ(writes[1], "FT_Write 44 " + logged.substr(256));
  // The buffers are cleared once, before the first piece.
  EXPECT_EQ(Calls().front(), "FT_Purge 3");
  EXPECT_EQ(CallsOf("FT_Purge").size(), 1u);
}

TEST_F(UsbTransport, ASendDropsWhatCameBeforeIt) {
  CUSB& usb = OpenTransport();
  ASSERT_TRUE(usb.Send("SW9\r\n"));  // the device information, unread
  EXPECT_TRUE(usb.Command("ST\r\n", "MT\r\n", 2000));
}

TEST_F(UsbTransport, ACommandLeavesTheRestOfALongerReplyForTheNextRead) {
  CUSB& usb = OpenTransport();
  ASSERT_TRUE(usb.Send("SW9\r\n"));
  std::string first = "";
  int length = 5;
  ASSERT_TRUE(usb.Exchange(first, length, 2000));
  EXPECT_EQ(length, 5);
  std::string rest;
  int most = 200;
  usb.ReadLine(rest, most, 2000);
  EXPECT_THAT(rest, ::testing::EndsWith("\r\n"));
  EXPECT_FALSE(rest.empty());
}

TEST_F(UsbTransport, ReceiveTakesWhatHasComeWithoutWaitingForMore) {
  CUSB& usb = OpenTransport();
  ASSERT_TRUE(usb.Send("ST\r\n"));
  std::string reply;
  int most = 100;
  // The reply is shorter than asked for: the line ends the read, not the
  // read time-out.
  EXPECT_TRUE(usb.ReadLine(reply, most, 5000));
  EXPECT_EQ(reply, "MT\r\n");
  EXPECT_EQ(CallsOf("FT_Read"), Strings{"FT_Read 4"});
}

struct ReceiveCase {
  const char* name;
  int asked;
  bool open;
  Strings reads;  // what the driver was asked for
};

void PrintTo(const ReceiveCase& c, std::ostream* out) { *out << c.name; }

class UsbReceiveSize : public UsbTransport, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(UsbReceiveSize, AsksTheDriverForAtMostOneBuffer) {
  const ReceiveCase& c = GetParam();
  // Without the queue status the driver is asked for everything wanted.
  Set("MISSING", "FT_GetQueueStatus");
  Set("RECORDS", "10");
  CUSB& usb = Transport();
  if (c.open) {
    ASSERT_TRUE(usb.Open()) << LastError();
    ASSERT_TRUE(usb.SetReadTimeout(50));
    ASSERT_TRUE(usb.Send("ST\r\n"));
  }
  ForgetCalls();
  std::string out = "old";
  int count = c.asked;
  const bool received = usb.Receive(out, count);
  EXPECT_EQ(CallsOf("FT_Read"), c.reads);
  const std::string expected = c.reads.empty() ? "" : "MT\r\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  EXPECT_EQ(received, !expected.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, UsbReceiveSize,
                         ::testing::Values(ReceiveCase{"MoreThanABuffer", 5000, true, {"FT_Read 1000"}},
                                           ReceiveCase{"Some", 10, true, {"FT_Read 10"}},
                                           ReceiveCase{"Nothing", 0, true, {}},
                                           ReceiveCase{"WhileClosed", 10, false, {}}),
                         [](const ::testing::TestParamInfo<ReceiveCase>& param) {
                           return std::string(param.param.name);
                         });

// Processor time of the calling thread.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST_F(UsbTransport, AnUnpluggedDeviceFailsWithoutBusyRetriesAndOpensAfresh) {
  Set("FAIL", "FT_Read:4,FT_Write:4");
  CUSB& usb = OpenTransport();
  std::string line;
  int most = 100;
  // A whole second of reading asks the dead device once and then waits
  // instead of spinning: far less than the second of processor time a
  // loop of failing reads would burn even on a busy machine.
  const auto cpuBefore = ThreadCpuTime();
  EXPECT_FALSE(usb.ReadLine(line, most, 1000));
  EXPECT_LT(ThreadCpuTime() - cpuBefore, std::chrono::milliseconds(100));
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(CallsOf("FT_Read").size(), 1u);
  EXPECT_THAT(LastError(), HasSubstr("unplugged"));
  EXPECT_FALSE(usb.Send("ST\r\n"));
  EXPECT_TRUE(CallsOf("FT_Write").empty());

  // Connecting again closes the dead handle and opens the device anew.
  ForgetCalls();
  EXPECT_TRUE(usb.Open());
  EXPECT_EQ(CallsOf("FT_Close").size(), 1u);
  EXPECT_EQ(CallsOf("FT_Open"), Strings{"FT_Open 0"});
}

TEST_F(UsbTransport, AFailedWriteIsReportedAndTheDeviceCountsAsGone) {
  Set("FAIL", "FT_Write:4");
  CUSB& usb = OpenTransport();
  EXPECT_FALSE(usb.Send("ST\r\n"));
  EXPECT_THAT(LastError(), HasSubstr("writing to USB device [4113,0] failed: is it unplugged?"));
  EXPECT_FALSE(usb.Send("ST\r\n"));
  EXPECT_EQ(CallsOf("FT_Write").size(), 1u);
}

TEST_F(UsbTransport, SetReadTimeoutNeedsAnOpenDevice) {
  CUSB& usb = Transport();
  EXPECT_FALSE(usb.SetReadTimeout(500));
  ASSERT_TRUE(usb.Open()) << LastError();
  ForgetCalls();
  EXPECT_TRUE(usb.SetReadTimeout(500));
  EXPECT_EQ(Calls(), Strings{"FT_SetTimeouts 500 10"});
}

}  // namespace
}  // namespace zefo
