#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "platform/manual_reset_event.h"
#include "scripted_transport.h"

namespace zefo {
namespace {

using std::chrono::seconds;
using testing::ScriptedTransport;

class ScaleCommands : public ::testing::Test {
 protected:
  ScaleCommands() {
    auto owned = std::make_unique<ScriptedTransport>();
    transport_ = owned.get();
    scale_.UseTransport(std::move(owned));
  }

  CZEFOScale scale_;
  ScriptedTransport* transport_;
};

TEST_F(ScaleCommands, AcknowledgedCommandsWantTheirOwnAcknowledgement) {
  transport_->ReplyTo("ST\r\n", {"MT\r\n"});
  transport_->ReplyTo("SZ\r\n", {"MT\r\n"});
  transport_->ReplyTo("SS\r\n", {"MS\r\n"});
  transport_->ReplyTo("SJ\r\n", {"MJ\r\n"});
  EXPECT_TRUE(scale_.SendST(200));
  EXPECT_FALSE(scale_.SendSZ(200));
  EXPECT_TRUE(scale_.SendSS(200));
  EXPECT_TRUE(scale_.SendSJ(200));
}

TEST_F(ScaleCommands, LimitValuesAreSentInGeneralFormat) {
  transport_->ReplyTo("SL0.5\r\n", {"ML\r\n"});
  transport_->ReplyTo("SH1500\r\n", {"MH\r\n"});
  EXPECT_TRUE(scale_.SendSL(0.5, 200));
  EXPECT_TRUE(scale_.SendSH(1500, 200));
  EXPECT_EQ(transport_->Sent(), (std::vector<std::string>{"SL0.5\r\n", "SH1500\r\n"}));
}

TEST_F(ScaleCommands, Sw9FillsSevenInformationLines) {
  transport_->ReplyTo("SW9\r\n", {"WLC 6/A2\r\n123456\r\n2021-05-03\r\nfour\r\nfive\r\n66\r\nseven\r\n"});
  const DeviceInfo info = scale_.QuerySW9(100);
  EXPECT_STREQ(info.type, "WLC 6/A2");
  EXPECT_EQ(info.serialNumber, 123456);
  EXPECT_STREQ(info.productionDate, "2021-05-03");
  EXPECT_STREQ(info.info4, "four");
  EXPECT_STREQ(info.info5, "five");
  EXPECT_EQ(info.info6, 66);
  EXPECT_STREQ(info.info7, "seven");
  // GetDeviceInfo afterwards gives lines 1, 2, 3 and 5.
  const DeviceInfo held = scale_.GetDeviceInfo();
  EXPECT_STREQ(held.type, "WLC 6/A2");
  EXPECT_EQ(held.serialNumber, 123456);
  EXPECT_STREQ(held.info5, "five");
  EXPECT_EQ(held.info4, nullptr);
}

TEST_F(ScaleCommands, ShortSw9ReplyKeepsTheLinesItDoesNotHave) {
  transport_->ReplyTimes("SW9\r\n", 1, {"A\r\n1\r\nB\r\nC\r\nD\r\n2\r\nE\r\n"});
  transport_->ReplyTimes("SW9\r\n", 1, {"X\rY\nZ\r\n"});
  scale_.QuerySW9(100);
  const DeviceInfo info = scale_.QuerySW9(100);
  EXPECT_STREQ(info.type, "X");
  EXPECT_EQ(info.serialNumber, 0);  // "Y" is not a number
  EXPECT_STREQ(info.productionDate, "Z");
  EXPECT_STREQ(info.info4, "C");
  EXPECT_STREQ(info.info7, "E");
}

TEST_F(ScaleCommands, Sx3WithoutReplyIsInvalid) {
  const WeightReading reading = scale_.QuerySx3(100);
  EXPECT_FALSE(reading.valid);
  EXPECT_TRUE(reading.inLimits);
  EXPECT_EQ(reading.value, 0);
  EXPECT_EQ(reading.unit, 0);
}

// One Sx3 reply (at most 16 bytes) and the reading it gives. The value is
// read only when the reply holds the "H" mark, from its second character
// up to the last two.
struct Sx3Case {
  const char* name;
  const char* reply;
  int stable;
  double value;
  int unit;
};

void PrintTo(const Sx3Case& reply, std::ostream* out) { *out << reply.name; }

class Sx3Reply : public ScaleCommands, public ::testing::WithParamInterface<Sx3Case> {};

TEST_P(Sx3Reply, GivesTheReading) {
  transport_->ReplyTo("Sx3\r\n", {GetParam().reply});
  const WeightReading reading = scale_.QuerySx3(100);
  EXPECT_TRUE(reading.valid);
  EXPECT_TRUE(reading.inLimits);
  EXPECT_EQ(reading.stable, GetParam().stable);
  EXPECT_EQ(reading.value, GetParam().value);
  EXPECT_EQ(reading.unit, GetParam().unit);
  EXPECT_EQ(reading.reserved, 0);
}

INSTANTIATE_TEST_SUITE_P(Replies, Sx3Reply,
                         ::testing::Values(Sx3Case{"HoldMark", "H   12.50 kg\r\n", 0, 12.5, 4},
                                           Sx3Case{"HoldMarkAndStable", "H  7.25 g S\r\n", 1, 7.25, 3},
                                           Sx3Case{"LowerCaseMarks", "h 0.5 lb s\r\n", 1, 0.5, 5},
                                           Sx3Case{"HoldMarkWithoutNumber", "H  kg\r\n", 0, 0, 4},
                                           Sx3Case{"NoHoldMarkNoValue", " 12.50 kg S\r\n", 1, 0, 4}),
                         [](const ::testing::TestParamInfo<Sx3Case>& reply) { return std::string(reply.param.name); });

// SI readings arrive through a plain function: keep them here.
std::mutex readingsMutex;  // guards readings
std::vector<WeightReading> readings;
ManualResetEvent readingArrived;

void RecordReading(WeightReading reading) {
  {
    std::lock_guard lock(readingsMutex);
    readings.push_back(reading);
  }
  readingArrived.Set();
}

class SiReading : public ScaleCommands {
 protected:
  void SetUp() override {
    std::lock_guard lock(readingsMutex);
    readings.clear();
    readingArrived.Reset();
  }
  WeightReading Only() {
    std::lock_guard lock(readingsMutex);
    EXPECT_EQ(readings.size(), 1u);
    return readings.empty() ? WeightReading{} : readings.front();
  }
};

TEST_F(SiReading, LineFieldsByCharacterPosition) {
  struct Case {
    const char* line;
    double value;
    std::int32_t unit;
    bool inLimits;
  };
  for (const Case& c : {Case{"-     12.5 kg\r\n", -12.5, 4, true}, Case{"      3.25 lb\r\n", 3.25, 5, false},
                        Case{"     100.0  g\r\n", 100.0, 3, true}, Case{"x\r\n", 0, 0, true}}) {
    SetUp();
    transport_->ReplyTimes("SI\r\n", 1, {c.line});
    ASSERT_TRUE(scale_.StartSI(RecordReading, 1000));
    ASSERT_TRUE(readingArrived.WaitFor(seconds(5))) << c.line;
    const WeightReading reading = Only();
    EXPECT_TRUE(reading.valid);
    EXPECT_DOUBLE_EQ(reading.value, c.value) << c.line;
    EXPECT_EQ(reading.unit, c.unit) << c.line;
    EXPECT_EQ(reading.inLimits, c.inLimits) << c.line;
    EXPECT_EQ(reading.stable, 1);
    scale_.StopListener();
  }
}

TEST_F(SiReading, NoReplyCallsNothing) {
  ASSERT_TRUE(scale_.StartSI(RecordReading, 100));
  EXPECT_FALSE(readingArrived.WaitFor(std::chrono::milliseconds(600)));
}

}  // namespace
}  // namespace zefo
