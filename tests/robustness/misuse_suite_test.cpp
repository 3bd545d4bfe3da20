#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "case_names.h"
#include "core/zefo_scale.h"
#include "expected_record.h"
#include "firmware_journal.h"
#include "platform/com_ports.h"
#include "read_journal.h"
#include "zefosim/virtual_scale.h"

// What a careless caller can do with the interface: any call in any state,
// null and overlong texts, two objects on one port. Each call works or
// answers false (null, an invalid value), the read or update it meets ends
// with exactly one final status, and the object goes on working.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::FirmwareJournal;
using testing::ReadJournal;

constexpr auto kHang = 120s;
// Far longer than the virtual scale takes to answer a request.
constexpr auto kSettle = 500ms;

int FinalReadStatuses() {
  int finals = 0;
  for (const int status : ReadJournal::Statuses()) finals += status != kAlibiHeaderComplete ? 1 : 0;
  return finals;
}

void IgnoreReading(WeightReading) {}

std::string FirmwareFile() {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "firmware line " + std::to_string(i) + "\n";
  return testing::WriteTestFile("misuse-firmware.txt", text);
}

// The virtual scale on a pseudo-terminal, answering each request after a
// pause so that a read or an update is still running when the call comes.
class ScaleOnPort : public ::testing::Test {
 protected:
  ScaleOnPort() : simulator_(SlowScale()) { ::setenv(kComPortsVariable, ("COM7=" + simulator_.openPty()).c_str(), 1); }
  ~ScaleOnPort() override { ::unsetenv(kComPortsVariable); }

  static zefosim::Options SlowScale() {
    zefosim::Options options;
    options.records = 400;
    options.replyDelayMs = 10;
    return options;
  }

  static void OnPort(CZEFOScale& scale) {
    scale.SetConnectionKind(0);
    ASSERT_TRUE(scale.SetParameter("COM", "7"));
    ASSERT_TRUE(scale.SetParameter("baud", "9600"));
  }

  // The object still talks to the scale: it takes the port again and its
  // query is answered.
  // A scale whose update was cut off stays in its loader, which answers
  // every line as a firmware line: its answer is no identity then.
  static void ExpectItGoesOn(CZEFOScale& scale, bool updateCutOff = false) {
    ASSERT_TRUE(scale.StopListener());
    // The answer to a request of the command stopped is still on its way;
    // nothing tells it from the answer to the next one. Let it arrive first.
    std::this_thread::sleep_for(kSettle);
    scale.Disconnect();
    ASSERT_NO_FATAL_FAILURE(OnPort(scale));
    // The loader hears only the update rate.
    if (updateCutOff) {
      ASSERT_TRUE(scale.SetParameter("baud", "115200"));
    }
    ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
    std::this_thread::sleep_for(kSettle);
    // The reply is shorter than the longest one SW9 may have: the query waits
    // out its whole time, so that time is generous but not long.
    const std::string type = scale.QuerySW9(2000).type;
    if (updateCutOff) {
      EXPECT_FALSE(type.empty());
    } else {
      EXPECT_EQ(type, zefosim::DeviceIdentity{}.type);
    }
  }

  zefosim::VirtualScale simulator_;
};

enum class State { beforeConnect, duringRead, duringUpdate, afterDisconnect };
constexpr std::array<State, 4> kStates = {State::beforeConnect, State::duringRead, State::duringUpdate,
                                          State::afterDisconnect};

const char* StateName(State state) {
  switch (state) {
    case State::beforeConnect:
      return "BeforeConnect";
    case State::duringRead:
      return "DuringARead";
    case State::duringUpdate:
      return "DuringAnUpdate";
    case State::afterDisconnect:
      return "AfterDisconnect";
  }
  return "";
}

enum Answer { no, yes, either };

struct CallCase {
  const char* name;
  std::function<bool(CZEFOScale&)> call;  // true: it worked, false: it refused
  std::array<Answer, 4> expected;         // by state, in the order of kStates
  // What the call starts when it works: its statuses join those of the
  // read or update the state runs.
  bool startsRead = false;
  bool startsUpdate = false;
};

struct StateCase {
  CallCase call;
  State state;
};

std::string CaseNameOf(const StateCase& c) { return std::string(c.call.name) + StateName(c.state); }
void PrintTo(const StateCase& c, std::ostream* out) { *out << CaseNameOf(c); }

class CallInState : public ScaleOnPort, public ::testing::WithParamInterface<StateCase> {
 protected:
  void EnterState(State state) {
    ASSERT_NO_FATAL_FAILURE(OnPort(scale_));
    if (state == State::beforeConnect) return;
    ASSERT_TRUE(scale_.Connect()) << scale_.GetParameter("lasterror");
    if (state == State::duringRead) {
      ASSERT_TRUE(scale_.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));
      // Well into the records: the header is in and the listing goes on.
      const auto giveUp = std::chrono::steady_clock::now() + kHang;
      while (ReadJournal::Progress().size() < 3 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(5ms);
      }
      ASSERT_EQ(FinalReadStatuses(), 0) << "the read ended before the call";
    } else if (state == State::duringUpdate) {
      ASSERT_TRUE(scale_.UpdateFirmware(firmware_.c_str(), true, false, FirmwareJournal::OnProgress,
                                        FirmwareJournal::OnStatus));
      const auto giveUp = std::chrono::steady_clock::now() + kHang;
      while (FirmwareJournal::Progress().size() < 3 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(5ms);
      }
      ASSERT_TRUE(FirmwareJournal::Statuses().empty()) << "the update ended before the call";
    } else {
      ASSERT_TRUE(scale_.Disconnect());
    }
  }

  const std::string firmware_ = FirmwareFile();
  CZEFOScale scale_;
};

TEST_P(CallInState, WorksOrRefusesAndEverythingEndsOnce) {
  const CallCase& c = GetParam().call;
  const State state = GetParam().state;
  ReadJournal::Clear();
  FirmwareJournal::Clear();
  ASSERT_NO_FATAL_FAILURE(EnterState(state));

  const auto start = std::chrono::steady_clock::now();
  const bool worked = c.call(scale_);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kHang);
  const Answer expected = c.expected[static_cast<std::size_t>(state)];
  if (expected != either) {
    EXPECT_EQ(worked, expected == yes);
  }

  // What runs now ends by itself or when stopped, and reports once.
  ASSERT_TRUE(scale_.StopListener());
  const int reads = (state == State::duringRead ? 1 : 0) + (c.startsRead && worked ? 1 : 0);
  const int updates = (state == State::duringUpdate ? 1 : 0) + (c.startsUpdate && worked ? 1 : 0);
  // A module update reports from a thread of its own, stopped or not.
  if (updates > 0) FirmwareJournal::WaitForStatus(kHang);
  EXPECT_EQ(FinalReadStatuses(), reads);
  const auto updateStatuses = FirmwareJournal::Statuses();
  EXPECT_EQ(updateStatuses.size(), static_cast<std::size_t>(updates));
  const bool cutOff = std::find(updateStatuses.begin(), updateStatuses.end(), kFirmwareFailed) != updateStatuses.end();
  ExpectItGoesOn(scale_, cutOff);
}

std::vector<CallCase> Calls() {
  constexpr Answer N = no;
  constexpr Answer Y = yes;
  constexpr Answer E = either;
  return {
      // Order of the answers: before Connect, during a read, during an update, after Disconnect.
      {"SetParameter", [](CZEFOScale& s) { return s.SetParameter("baud", "9600"); }, {Y, Y, N, Y}},
      {"GetParameter", [](CZEFOScale& s) { return s.GetParameter("baud") != nullptr; }, {Y, Y, N, Y}},
      {"GetLastError", [](CZEFOScale& s) { return s.GetParameter("lasterror") != nullptr; }, {Y, Y, Y, Y}},
      {"GetConnectionKind", [](CZEFOScale& s) { return s.GetParameter("ConnectionKind") != nullptr; }, {Y, Y, Y, Y}},
      {"SetConnectionKind",
       [](CZEFOScale& s) {
         s.SetConnectionKind(0);
         return true;
       },
       {Y, Y, Y, Y}},
      {"Connect", [](CZEFOScale& s) { return s.Connect(); }, {Y, E, N, Y}},
      {"Disconnect", [](CZEFOScale& s) { return s.Disconnect(); }, {Y, Y, N, Y}},
      {"SendSJ", [](CZEFOScale& s) { return s.SendSJ(300); }, {N, E, N, N}},
      {"SendST", [](CZEFOScale& s) { return s.SendST(300); }, {N, E, N, N}},
      {"SendSZ", [](CZEFOScale& s) { return s.SendSZ(300); }, {N, E, N, N}},
      {"SendSS", [](CZEFOScale& s) { return s.SendSS(300); }, {N, E, N, N}},
      {"SendSL", [](CZEFOScale& s) { return s.SendSL(1.5, 300); }, {N, E, N, N}},
      {"SendSH", [](CZEFOScale& s) { return s.SendSH(-1e300, 300); }, {N, E, N, N}},
      {"QuerySW9", [](CZEFOScale& s) { return s.QuerySW9(300).type[0] != '\0'; }, {N, E, N, N}},
      {"QuerySx3", [](CZEFOScale& s) { return s.QuerySx3(300).valid; }, {N, E, N, N}},
      {"StartSI", [](CZEFOScale& s) { return s.StartSI(IgnoreReading, 300); }, {E, Y, N, E}},
      {"StartSIWithoutCallback", [](CZEFOScale& s) { return s.StartSI(nullptr, 0); }, {E, Y, N, E}},
      {"ReadAlibi",
       [](CZEFOScale& s) { return s.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus); },
       {E, Y, N, E},
       true},
      {"ReadAlibiWithoutCallbacks", [](CZEFOScale& s) { return s.ReadAlibi(nullptr, nullptr); }, {E, Y, N, E}},
      {"UpdateFirmware",
       [](CZEFOScale& s) {
         return s.UpdateFirmware(FirmwareFile().c_str(), true, false, FirmwareJournal::OnProgress,
                                 FirmwareJournal::OnStatus);
       },
       {E, Y, N, E},
       false,
       true},
      {"UpdateModuleFirmware",
       [](CZEFOScale& s) {
         return s.UpdateFirmware(FirmwareFile().c_str(), false, true, FirmwareJournal::OnProgress,
                                 FirmwareJournal::OnStatus);
       },
       {E, E, N, E},
       false,
       true},
      {"StopListener", [](CZEFOScale& s) { return s.StopListener(); }, {Y, Y, Y, Y}},
      {"GetDeviceInfo", [](CZEFOScale& s) { return s.GetDeviceInfo().type != nullptr; }, {Y, Y, Y, Y}},
      {"GetAlibiRecordCount", [](CZEFOScale& s) { return s.GetAlibiRecordCount() >= 0; }, {Y, Y, Y, Y}},
      {"GetAlibiRecordOutside",
       [](CZEFOScale& s) {
         try {
           s.GetAlibiRecord(-1);
         } catch (const std::out_of_range&) {
           return false;
         }
         return true;
       },
       {N, N, N, N}},
      {"SetWiFiParameter", [](CZEFOScale& s) { return s.SetWiFiParameter("ssid", "Office"); }, {N, Y, N, N}},
      {"GetWiFiParameter", [](CZEFOScale& s) { return s.GetWiFiParameter("workmode") != nullptr; }, {N, E, N, N}},
  };
}

std::vector<StateCase> CallsInStates() {
  std::vector<StateCase> cases;
  for (const CallCase& call : Calls()) {
    for (const State state : kStates) cases.push_back({call, state});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Calls, CallInState, ::testing::ValuesIn(CallsInStates()),
                         [](const ::testing::TestParamInfo<StateCase>& c) { return CaseNameOf(c.param); });

// Texts a caller should not pass: null, and far longer than any value.
struct TextCase {
  std::string name;
  int kind;                                                 // the connection kind it is tried with
  std::function<bool(CZEFOScale&, const char* text)> call;  // true: accepted
  // Values taken as they come: the Ethernet address text (the connection
  // fails later), the USB device number (out of range changes nothing).
  bool overlongAccepted = false;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class HostileText : public ScaleOnPort, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HostileText, IsRefusedAndChangesNothing) {
  const TextCase& c = GetParam();
  CZEFOScale scale;
  scale.SetConnectionKind(c.kind);
  const std::string overlong(1 << 20, '7');
  EXPECT_FALSE(c.call(scale, nullptr));
  EXPECT_EQ(c.call(scale, overlong.c_str()), c.overlongAccepted);
  // Connected as well, where this machine has the link.
  if (c.kind != 0) return;
  ASSERT_NO_FATAL_FAILURE(OnPort(scale));
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
  EXPECT_FALSE(c.call(scale, nullptr));
  EXPECT_FALSE(c.call(scale, overlong.c_str()));
  EXPECT_STREQ(scale.GetParameter("baud"), "9600");
  ExpectItGoesOn(scale);
}

std::vector<TextCase> TextCases() {
  std::vector<TextCase> cases = {
      {"ParameterName", 0, [](CZEFOScale& s, const char* t) { return s.SetParameter(t, "9600"); }},
      {"ParameterQuery", 0, [](CZEFOScale& s, const char* t) { return s.GetParameter(t) != nullptr; }},
      {"WiFiName", 0, [](CZEFOScale& s, const char* t) { return s.SetWiFiParameter(t, "x"); }},
      {"WiFiQuery", 0, [](CZEFOScale& s, const char* t) { return s.GetWiFiParameter(t) != nullptr; }},
      {"FirmwarePath", 0,
       [](CZEFOScale& s, const char* t) {
         return s.UpdateFirmware(t, true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus);
       }},
  };
  // Every connection parameter of every transport, given a value it cannot take.
  const std::vector<std::pair<int, std::vector<const char*>>> names = {
      {0, {"baud", "parity", "bits", "COM", "timeout"}},
      {1, {"baud", "parity", "bits", "device"}},
      {2, {"baud", "parity", "protokol", "routing", "ip", "port"}}};
  const char* const kinds[] = {"Serial", "Usb", "Ethernet"};
  for (const auto& [kind, kindNames] : names) {
    for (const char* name : kindNames) {
      const bool accepted = (kind == 1 && name == std::string("device")) || (kind == 2 && name == std::string("ip"));
      cases.push_back({std::string(kinds[kind]) + "_" + name, kind,
                       [name](CZEFOScale& s, const char* t) {
                         try {
                           return s.SetParameter(name, t);
                         } catch (const std::invalid_argument&) {
                           return false;  // a port that is no number, refused with an exception as documented
                         }
                       },
                       accepted});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileText, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& c) { return testing::CaseName(c.param.name); });

// Two objects on one port: the second cannot take it, says why, and the
// first one's read is not disturbed.
TEST_F(ScaleOnPort, TwoObjectsOnOnePortLeaveTheFirstOneItsRead) {
  CZEFOScale first;
  CZEFOScale second;
  ASSERT_NO_FATAL_FAILURE(OnPort(first));
  ASSERT_NO_FATAL_FAILURE(OnPort(second));
  ASSERT_TRUE(first.Connect()) << first.GetParameter("lasterror");
  // The second tries the port before the read, and the virtual scale is
  // given time to see it go: it counts the users of its pseudo-terminal by
  // their opens and closes, which the system may merge, and can take the
  // second one's close for its last user leaving (and start afresh).
  EXPECT_FALSE(second.Connect());
  EXPECT_STRNE(second.GetParameter("lasterror"), "");
  std::this_thread::sleep_for(kSettle);
  ReadJournal::Clear();
  ASSERT_TRUE(first.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));

  EXPECT_FALSE(second.SendST(300));
  EXPECT_FALSE(second.QuerySx3(300).valid);
  second.ReadAlibi(nullptr, nullptr);
  second.StartSI(IgnoreReading, 0);
  EXPECT_TRUE(second.Disconnect());
  second.SetConnectionKind(0);

  EXPECT_EQ(ReadJournal::WaitForFinalStatus(kHang), (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));
  const auto sent = simulator_.recordLines();
  ASSERT_EQ(first.GetAlibiRecordCount(), static_cast<std::int64_t>(sent.size()));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_TRUE(testing::SameRecord(first.GetAlibiRecord(static_cast<std::int64_t>(i + 1)),
                                    testing::ExpectRecordLine(sent[i])));
  }
}

}  // namespace
}  // namespace zefo
