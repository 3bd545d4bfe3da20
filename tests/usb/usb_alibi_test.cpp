#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "expected_record.h"
#include "read_journal.h"
#include "usb_driver_rig.h"
#include "zefosim/virtual_scale.h"

// Whole alibi reads over the USB transport, through the scale object as the
// manager drives it, from the virtual scale behind the stand-in driver.
namespace zefo {
namespace {

using namespace std::chrono_literals;

class UsbAlibiRead : public testing::UsbDriverRig {
 protected:
  // Connects to device 2 of two, whose scale holds `records` records.
  void Connect(CZEFOScale& scale, std::uint64_t records) {
    Set("DEVICES", "2");
    Set("RECORDS", std::to_string(records));
    Set("SEED", "7");
    scale.SetConnectionKind(1);
    ASSERT_TRUE(scale.SetParameter("device", "2"));
    ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
  }

  static std::vector<std::string> SentRecordLines(std::uint64_t records) {
    zefosim::Options options;
    options.records = records;
    options.seed = 7;
    return zefosim::VirtualScale(options).recordLines();
  }
};

TEST_F(UsbAlibiRead, DeliversEveryRecordAsTheScaleSentIt) {
  constexpr std::uint64_t kRecords = 2000;
  CZEFOScale scale;
  Connect(scale, kRecords);
  // The log of a call per driver function would only slow this read.
  ::unsetenv("ZEFO_FAKE_D2XX_LOG");
  testing::ReadJournal::Clear();
  ASSERT_TRUE(scale.ReadAlibi(testing::ReadJournal::OnProgress, testing::ReadJournal::OnStatus));
  ASSERT_EQ(testing::ReadJournal::WaitForFinalStatus(300s),
            (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));

  const std::vector<std::string> expected = SentRecordLines(kRecords);
  ASSERT_EQ(expected.size(), kRecords);
  EXPECT_EQ(scale.GetAlibiRecordCount(), static_cast<std::int64_t>(kRecords));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!testing::SameRecord(scale.GetAlibiRecord(static_cast<std::int64_t>(i + 1)),
                             testing::ExpectRecordLine(expected[i]))) {
      break;
    }
  }
  EXPECT_THROW(scale.GetAlibiRecord(static_cast<std::int64_t>(kRecords) + 1), std::out_of_range);
  EXPECT_TRUE(scale.Disconnect());
}

TEST_F(UsbAlibiRead, AScaleUnpluggedMidwayEndsTheReadWithoutAFlurryOfCalls) {
  // The device stops answering after the header and a few records.
  Set("FAIL", "FT_Read:4@40,FT_Write:4@12");
  CZEFOScale scale;
  Connect(scale, 500);
  testing::ReadJournal::Clear();
  ASSERT_TRUE(scale.ReadAlibi(testing::ReadJournal::OnProgress, testing::ReadJournal::OnStatus));
  EXPECT_EQ(testing::ReadJournal::WaitForFinalStatus(60s), (std::vector<int>{kAlibiHeaderComplete, kAlibiFailed}));
  EXPECT_THAT(std::string(scale.GetParameter("lasterror")), ::testing::HasSubstr("unplugged"));
  // Each failing call is made once; afterwards the listener only waits.
  EXPECT_LE(CallsOf("FT_Read").size(), 40u);
  EXPECT_LE(CallsOf("FT_Write").size(), 12u);
}

}  // namespace
}  // namespace zefo
