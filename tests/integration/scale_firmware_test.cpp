#include <gtest/gtest.h>

#include <cstdlib>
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

class ScaleFirmwareOverLinks : public ::testing::TestWithParam<LinkCase> {
 protected:
  void TearDown() override { ::unsetenv(kComPortsVariable); }

  CZEFOScale scale_;
};

TEST_P(ScaleFirmwareOverLinks, TheScaleReceivesTheFileLinesInOrder) {
  const LinkCase& c = GetParam();
  zefosim::Options options;
  c.spoil(options.faults);
  zefosim::VirtualScale simulator(options);
  // The module serves the rate switch over Ethernet, on an address of this process's own.
  ASSERT_NO_FATAL_FAILURE(testing::ConnectOver(
      c.link, scale_, simulator, {.address = testing::LoopbackAddressOfThisProcess(7), .serveModule = true}));
  FirmwareJournal::Clear();
  const std::string path = testing::WriteTestFile("scale-firmware.txt", FileText(c.lineEnd));
  ASSERT_TRUE(scale_.UpdateFirmware(path.c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(FirmwareJournal::WaitForStatus(60s), std::vector<int>{c.status});
  scale_.StopListener();
  EXPECT_EQ(FirmwareJournal::Statuses(), std::vector<int>{c.status});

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

}  // namespace
}  // namespace zefo
