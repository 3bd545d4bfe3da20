#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "firmware_journal.h"
#include "platform/com_ports.h"
#include "scale_link.h"
#include "zefosim/virtual_scale.h"

// The scale firmware update against the virtual scale over its real links:
// the scale receives the file's lines exactly, in order.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::FirmwareJournal;
using testing::Link;

constexpr int kLines = 24;

// 24 lines, line 7 empty and line 13 of 150 characters.
std::vector<std::string> FirmwareLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= kLines; ++i) lines.push_back(":10" + std::to_string(1000 + i) + "00A5C3");
  lines[6].clear();
  lines[12] = std::string(150, 'F');
  return lines;
}

std::string FileText(const std::string& lineEnd) {
  std::string text;
  for (const auto& line : FirmwareLines()) text += line + lineEnd;
  return text;
}

struct LinkCase {
  const char* name;
  Link link;
  const char* lineEnd;
  void (*spoil)(zefosim::Faults&);
  int status;
  // Lines the scale receives, by number; 0 means all of them once.
  std::vector<int> received;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class ScaleFirmware : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv(kComPortsVariable); }

  // Connects to `simulator` over `link`, runs the update of `path` with its
  // command and stops the listener: every status reported, none when the
  // connection failed.
  std::vector<int> Update(Link link, zefosim::VirtualScale& simulator, const testing::LinkSetup& setup,
                          const std::string& path) {
    testing::ConnectOver(link, scale_, simulator, setup);
    if (HasFatalFailure()) return {};
    FirmwareJournal::Clear();
    EXPECT_TRUE(
        scale_.UpdateFirmware(path.c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
    FirmwareJournal::WaitForStatus(60s);
    scale_.StopListener();
    return FirmwareJournal::Statuses();
  }

  // The module serves the rate switch over Ethernet, on an address of this
  // process's own.
  static testing::LinkSetup WithModule() {
    return {.address = testing::LoopbackAddressOfThisProcess(7), .serveModule = true};
  }

  CZEFOScale scale_;
};

class ScaleFirmwareOverLinks : public ScaleFirmware, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ScaleFirmwareOverLinks, TheScaleReceivesTheFileLinesInOrder) {
  const LinkCase& c = GetParam();
  zefosim::Options options;
  c.spoil(options.faults);
  zefosim::VirtualScale simulator(options);
  const std::string path = testing::WriteTestFile("scale-firmware.txt", FileText(c.lineEnd));
  EXPECT_EQ(Update(c.link, simulator, WithModule(), path), std::vector<int>{c.status});

  const auto lines = FirmwareLines();
  std::vector<std::string> expected;
  if (c.received.empty()) {
    expected = lines;
  } else {
    for (const int number : c.received) expected.push_back(lines[static_cast<std::size_t>(number - 1)]);
  }
  EXPECT_EQ(simulator.firmwareLines(), expected);
  if (c.status == kFirmwareFinished) {
    std::vector<double> progress;
    for (int i = 0; i < kLines; ++i) progress.push_back(static_cast<double>(i) / kLines);
    EXPECT_EQ(FirmwareJournal::Progress(), progress);
  }
  if (c.link == Link::pseudoTerminal) {
    EXPECT_STREQ(scale_.GetParameter("baud"), "115200");
  }
}

void Plain(zefosim::Faults&) {}

INSTANTIATE_TEST_SUITE_P(
    Links, ScaleFirmwareOverLinks,
    ::testing::Values(
        LinkCase{"TcpLineFeeds", Link::tcp, "\n", Plain, kFirmwareFinished, {}},
        LinkCase{"TcpCarriageReturnLineFeeds", Link::tcp, "\r\n", Plain, kFirmwareFinished, {}},
        LinkCase{"PseudoTerminalLineFeeds", Link::pseudoTerminal, "\n", Plain, kFirmwareFinished, {}},
        LinkCase{"PseudoTerminalCarriageReturnLineFeeds", Link::pseudoTerminal, "\r\n", Plain, kFirmwareFinished, {}},
        LinkCase{"PseudoTerminalCommandNeverAcknowledged",
                 Link::pseudoTerminal,
                 "\n",
                 [](zefosim::Faults& f) { f.silentFirmwareStart = true; },
                 kFirmwareFinished,
                 {}},
        LinkCase{"PseudoTerminalLineRefusedTwice",
                 Link::pseudoTerminal,
                 "\n",
                 [](zefosim::Faults& f) {
                   f.firmwareLine = 3;
                   f.firmwareAnswer = zefosim::FirmwareAnswer::retryAlways;
                 },
                 kFirmwareLineRefused,
                 {1, 2, 3, 3}},
        LinkCase{"TcpLineUnansweredTwice",
                 Link::tcp,
                 "\n",
                 [](zefosim::Faults& f) {
                   f.firmwareLine = 2;
                   f.firmwareAnswer = zefosim::FirmwareAnswer::silentAlways;
                 },
                 kFirmwareNoAnswer,
                 {1, 2, 2}}),
    [](const ::testing::TestParamInfo<LinkCase>& c) { return std::string(c.param.name); });

// A short file the scale's steps can be told apart in.
std::string StepFile() { return testing::WriteTestFile("scale-steps.txt", "line 1\nline 2\nline 3\nline 4\n"); }

// One step as the scale saw it: what came, at which rate, heard or not.
struct Step {
  const char* text;  // a heard line, or the start of bytes not heard
  int rate;
  bool heard;
};

// The time from step `from` to step `to` must lie within [least, most]:
// generous for a busy machine, yet a wait far too short or far too long,
// or one left out, falls outside.
struct Wait {
  std::size_t from;
  std::size_t to;
  std::chrono::milliseconds least;
  std::chrono::milliseconds most;
};

struct StepCase {
  const char* name;
  Link link;
  void (*spoil)(zefosim::Faults&);
  std::vector<Step> steps;
  std::vector<Wait> waits;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class ScaleFirmwareSteps : public ScaleFirmware, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ScaleFirmwareSteps, ComeInOrderAtTheirRatesAfterTheirWaits) {
  const StepCase& c = GetParam();
  zefosim::Options options;
  options.serialRate = 9600;
  c.spoil(options.faults);
  zefosim::VirtualScale simulator(options);
  EXPECT_EQ(Update(c.link, simulator, WithModule(), StepFile()), std::vector<int>{kFirmwareFinished});

  const auto events = simulator.firmwareEvents();
  ASSERT_EQ(events.size(), c.steps.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(events[i].text.substr(0, std::strlen(c.steps[i].text)), c.steps[i].text);
    EXPECT_EQ(events[i].rate, c.steps[i].rate);
    EXPECT_EQ(events[i].heard, c.steps[i].heard);
  }
  for (const Wait& wait : c.waits) {
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(events[wait.to].at - events[wait.from].at);
    EXPECT_GE(took, wait.least) << "from step " << wait.from << " to step " << wait.to;
    EXPECT_LE(took, wait.most) << "from step " << wait.from << " to step " << wait.to;
  }
}

constexpr int kNormal = 9600;
constexpr int kUpdate = 115200;

INSTANTIATE_TEST_SUITE_P(Steps, ScaleFirmwareSteps,
                         ::testing::Values(StepCase{"TcpAcknowledgedCommand",
                                                    Link::tcp,
                                                    Plain,
                                                    {{"Sfirmwupd", kNormal, true},
                                                     {"line 1", kUpdate, true},
                                                     {"line 2", kUpdate, true},
                                                     {"line 3", kUpdate, true},
                                                     {"line 4", kUpdate, true}},
                                                    {}},
                                           // The second command goes 1000 ms after the first, line 1 1500 ms
                                           // after that, at the new rate.
                                           StepCase{"PseudoTerminalCommandNeverAcknowledged",
                                                    Link::pseudoTerminal,
                                                    [](zefosim::Faults& f) { f.silentFirmwareStart = true; },
                                                    {{"Sfirmwupd", kNormal, true},
                                                     {"Sfirmwupd", kNormal, false},
                                                     {"line 1", kUpdate, true},
                                                     {"line 2", kUpdate, true},
                                                     {"line 3", kUpdate, true},
                                                     {"line 4", kUpdate, true}},
                                                    {{0, 1, 800ms, 3000ms}, {1, 2, 1200ms, 4000ms}}},
                                           // After the acknowledgement the first line gets 1000 ms.
                                           StepCase{"TcpFirstLineUnansweredOnce",
                                                    Link::tcp,
                                                    [](zefosim::Faults& f) {
                                                      f.firmwareLine = 1;
                                                      f.firmwareAnswer = zefosim::FirmwareAnswer::silentOnce;
                                                    },
                                                    {{"Sfirmwupd", kNormal, true},
                                                     {"line 1", kUpdate, true},
                                                     {"line 1", kUpdate, true},
                                                     {"line 2", kUpdate, true},
                                                     {"line 3", kUpdate, true},
                                                     {"line 4", kUpdate, true}},
                                                    {{1, 2, 800ms, 3000ms}}},
                                           // Every later line gets 200 ms.
                                           StepCase{"PseudoTerminalLaterLineUnansweredOnce",
                                                    Link::pseudoTerminal,
                                                    [](zefosim::Faults& f) {
                                                      f.firmwareLine = 3;
                                                      f.firmwareAnswer = zefosim::FirmwareAnswer::silentOnce;
                                                    },
                                                    {{"Sfirmwupd", kNormal, true},
                                                     {"line 1", kUpdate, true},
                                                     {"line 2", kUpdate, true},
                                                     {"line 3", kUpdate, true},
                                                     {"line 3", kUpdate, true},
                                                     {"line 4", kUpdate, true}},
                                                    {{3, 4, 150ms, 550ms}}}),
                         [](const ::testing::TestParamInfo<StepCase>& c) { return std::string(c.param.name); });

TEST_F(ScaleFirmware, AScaleThatStopsBeforeTheLastLineFailsNamingTheLine) {
  zefosim::Options options;
  options.faults.firmwareLine = 2;
  options.faults.firmwareAnswer = zefosim::FirmwareAnswer::stop;
  zefosim::VirtualScale simulator(options);
  const std::string path = testing::WriteTestFile("scale-firmware.txt", FileText("\n"));
  EXPECT_EQ(Update(Link::tcp, simulator, WithModule(), path), std::vector<int>{kFirmwareStoppedEarly});
  EXPECT_STREQ(scale_.GetParameter("lasterror"), "the scale stopped the update at line 2 of 24");
  EXPECT_EQ(simulator.firmwareLines().size(), 2u);
}

// The switch to the update rate over the module's service channel.
struct RateSwitchCase {
  const char* name;
  bool serveModule;
  int lostSwitches;
  int status;
  int switchesSent;
  const char* reason;  // in "lasterror"
};

void PrintTo(const RateSwitchCase& c, std::ostream* out) { *out << c.name; }

class ScaleFirmwareRateSwitch : public ScaleFirmware, public ::testing::WithParamInterface<RateSwitchCase> {};

TEST_P(ScaleFirmwareRateSwitch, IsAskedAgainAndExplainedWhenItFails) {
  const RateSwitchCase& c = GetParam();
  zefosim::Options options;
  options.module.loseRateSwitches = c.lostSwitches;
  zefosim::VirtualScale simulator(options);
  testing::LinkSetup setup = WithModule();
  setup.serveModule = c.serveModule;
  EXPECT_EQ(Update(Link::tcp, simulator, setup, StepFile()), std::vector<int>{c.status});
  const std::string reason = scale_.GetParameter("lasterror");
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  if (c.serveModule) {
    const auto commands = simulator.moduleCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PBR7"), c.switchesSent);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Module, ScaleFirmwareRateSwitch,
    ::testing::Values(RateSwitchCase{"AnsweredAtOnce", true, 0, kFirmwareFinished, 1, ""},
                      RateSwitchCase{"LostTwice", true, 2, kFirmwareFinished, 3, ""},
                      RateSwitchCase{"NoModule", false, 0, kFirmwareFailed, 0,
                                     "the connection did not switch to 115200 baud for the update: the module at "}),
    [](const ::testing::TestParamInfo<RateSwitchCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace zefo
