#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/zefo_scale.h"
#include "read_journal.h"
#include "scripted_transport.h"

// What a careless caller or a callback can do to the listener, and what it
// must not cost: a core spinning, a hang, or the host process.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::ReadJournal;
using testing::ScriptedTransport;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void IgnoreReading(WeightReading) {}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

struct IdleCase {
  const char* name;
  int kind;  // -1: a new object, which has the null transport
};

void PrintTo(const IdleCase& c, std::ostream* out) { *out << c.name; }

class IdleListener : public ::testing::TestWithParam<IdleCase> {};

// A listener whose transport cannot receive waits its slices like any
// other: waiting costs no processor time.
TEST_P(IdleListener, UsesNoProcessorWhileItOnlyWaits) {
  CZEFOScale scale;
  if (GetParam().kind >= 0) scale.SetConnectionKind(GetParam().kind);
  ASSERT_TRUE(scale.StartSI(IgnoreReading, 0));
  std::this_thread::sleep_for(200ms);
  const double before = ProcessCpuSeconds();
  std::this_thread::sleep_for(3s);
  // A spinning listener uses the whole 3 s.
  EXPECT_LT(ProcessCpuSeconds() - before, 0.5);
  EXPECT_TRUE(scale.StopListener());
}

INSTANTIATE_TEST_SUITE_P(Transports, IdleListener,
                         ::testing::Values(IdleCase{"NewObject", -1}, IdleCase{"ClosedSerialPort", 0},
                                           IdleCase{"ClosedEthernet", 2}),
                         [](const ::testing::TestParamInfo<IdleCase>& c) { return std::string(c.param.name); });

const std::vector<std::string> kHeader = {"Type:WLC\r\n", "Serial:1\r\n", "Date:2021\r\n", "Records:1\r\n",
                                          "REC_ID;TIME\r\n"};
const std::string kRecord = "1;2024-01-02;10:00:00;7;U1;P1;1.25;1.5;0.25;kg;3;1\r\n";

class ScriptedScale : public ::testing::Test {
 protected:
  ScriptedScale() {
    auto owned = std::make_unique<ScriptedTransport>();
    transport_ = owned.get();
    scale_.UseTransport(std::move(owned));
    ReadJournal::Clear();
  }

  void ScriptListing() {
    transport_->ReplyTimes("Salibiprn\r\n", 1, kHeader);
    transport_->ReplyTimes("Salibinext\r\n", 1, {kRecord});
    transport_->ReplyTimes("Salibinext\r\n", 1, {"Malibiprn\r\n"});
  }

  CZEFOScale scale_;
  ScriptedTransport* transport_;
};

// What a status callback got back when it called into the object.
struct Reentry {
  std::mutex mutex;  // guards the fields below
  CZEFOScale* scale = nullptr;
  std::vector<std::string> answers;
};
Reentry reentry;

void CallBackIntoTheObject(int status) {
  ReadJournal::OnStatus(status);
  if (status != kAlibiHeaderComplete) return;
  std::lock_guard lock(reentry.mutex);
  CZEFOScale& scale = *reentry.scale;
  const auto answer = [](const char* call, bool result) { return std::string(call) + (result ? " true" : " false"); };
  reentry.answers.push_back(answer("ReadAlibi", scale.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus)));
  reentry.answers.push_back(answer("StartSI", scale.StartSI(IgnoreReading, 0)));
  reentry.answers.push_back(answer("StopListener", scale.StopListener()));
  scale.SetConnectionKind(2);
  scale.Release();
}

// Each of these would end or replace the listener on its own thread; the
// object refuses them there and the read goes on.
TEST_F(ScriptedScale, ACallbackCannotEndOrReplaceItsOwnListener) {
  {
    std::lock_guard lock(reentry.mutex);
    reentry.scale = &scale_;
    reentry.answers.clear();
  }
  const std::string kindBefore = scale_.GetParameter("ConnectionKind");
  ScriptListing();
  ASSERT_TRUE(scale_.ReadAlibi(ReadJournal::OnProgress, CallBackIntoTheObject));
  EXPECT_EQ(ReadJournal::WaitForFinalStatus(20s), (std::vector<int>{0, 1}));
  {
    std::lock_guard lock(reentry.mutex);
    EXPECT_EQ(reentry.answers, (std::vector<std::string>{"ReadAlibi false", "StartSI false", "StopListener false"}));
  }
  // The transport stayed: the kind switch was refused too.
  EXPECT_STREQ(scale_.GetParameter("ConnectionKind"), kindBefore.c_str());
  EXPECT_EQ(scale_.GetAlibiRecord(1).recordNumber, 1);
  EXPECT_TRUE(scale_.StopListener());
}

struct TimeoutCase {
  const char* name;
  std::function<bool(CZEFOScale&)> call;  // true when it answered
};

void PrintTo(const TimeoutCase& c, std::ostream* out) { *out << c.name; }

class NegativeTimeout : public ScriptedScale, public ::testing::WithParamInterface<TimeoutCase> {};

// The scale is silent; a negative time-out means no wait, not the
// largest one.
TEST_P(NegativeTimeout, MeansNoWait) {
  ASSERT_TRUE(scale_.Connect());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(GetParam().call(scale_));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NegativeTimeout,
    ::testing::Values(TimeoutCase{"SendST", [](CZEFOScale& s) { return s.SendST(-1); }},
                      TimeoutCase{"SendSZ", [](CZEFOScale& s) { return s.SendSZ(-1); }},
                      TimeoutCase{"SendSS", [](CZEFOScale& s) { return s.SendSS(-1); }},
                      TimeoutCase{"SendSL", [](CZEFOScale& s) { return s.SendSL(1.5, -1); }},
                      TimeoutCase{"SendSH", [](CZEFOScale& s) { return s.SendSH(1.5, -1); }},
                      TimeoutCase{"SendSJ", [](CZEFOScale& s) { return s.SendSJ(-1); }},
                      TimeoutCase{"QuerySW9", [](CZEFOScale& s) { return s.QuerySW9(-1).type[0] != '\0'; }},
                      TimeoutCase{"QuerySx3", [](CZEFOScale& s) { return s.QuerySx3(-1).valid; }},
                      TimeoutCase{"LargestNegative", [](CZEFOScale& s) { return s.SendST(INT32_MIN); }}),
    [](const ::testing::TestParamInfo<TimeoutCase>& c) { return std::string(c.param.name); });

std::atomic<int> readings{0};
void CountReading(WeightReading) { ++readings; }

// A standing SI comes back after the next command, also when its last
// reading had already come before that command started.
TEST_F(ScriptedScale, StandingSiResumesWheneverTheNextCommandStarts) {
  readings = 0;
  transport_->ReplyTimes("SI\r\n", 1, {"     12.50 kg\r\n"});
  ASSERT_TRUE(scale_.StartSI(CountReading, 0));
  // The reading has come: its listener is ending or has ended, and the
  // next command joins it either way before it looks at what was standing.
  ASSERT_TRUE(WaitUntil([] { return readings.load() == 1; }, 10s));
  ScriptListing();
  ASSERT_TRUE(scale_.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));
  ASSERT_EQ(ReadJournal::WaitForFinalStatus(20s), (std::vector<int>{0, 1}));
  transport_->Deliver("      7.50 kg\r\n");
  EXPECT_TRUE(WaitUntil([] { return readings.load() == 2; }, 10s));
}

}  // namespace
}  // namespace zefo
