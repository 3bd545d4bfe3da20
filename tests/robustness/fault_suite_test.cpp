#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "expected_record.h"
#include "firmware_journal.h"
#include "platform/com_ports.h"
#include "read_journal.h"
#include "scale_link.h"
#include "zefosim/virtual_scale.h"

// Every misbehaviour the virtual scale can show, over TCP and over a
// pseudo-terminal: each command ends within its time-outs with the status
// that fits, what arrived before the fault is kept exactly as sent, and the
// object stays usable afterwards.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::FirmwareJournal;
using testing::Link;
using testing::ReadJournal;

constexpr std::uint64_t kRecords = 30;
// Far beyond any command's own time-outs, even on a loaded machine under a
// sanitizer: reaching it means a hang.
constexpr auto kHang = 120s;

enum class Operation { read, scaleFirmware, moduleFirmware, wifi, query };

struct FaultCase {
  const char* name;
  void (*spoil)(zefosim::Options&);
  Operation operation;
  // read and firmware: the statuses in order; wifi: whether the setting
  // and the query were answered (1) or refused (0); query: whether the
  // SW9 answer came whole (1).
  std::vector<int> outcome;
  // Records kept after a read, and how many of them, from the first, must
  // equal what the scale sent.
  std::uint64_t stored = 0;
  std::uint64_t intact = 0;
  std::vector<Link> links = {Link::tcp, Link::pseudoTerminal};
};

struct LinkedCase {
  FaultCase fault;
  Link link;
};

std::string CaseNameOf(const LinkedCase& c) {
  return std::string(c.fault.name) + (c.link == Link::tcp ? "OverTcp" : "OverPseudoTerminal");
}

void PrintTo(const LinkedCase& c, std::ostream* out) { *out << CaseNameOf(c); }

std::string FirmwareFile() {
  std::string text;
  for (int i = 1; i <= 6; ++i) text += "firmware line " + std::to_string(i) + "\n";
  return testing::WriteTestFile("fault-firmware.txt", text);
}

std::string ModuleImage() { return testing::WriteTestFile("fault-module.bin", std::string(300, '\x5a')); }

class ScaleFault : public ::testing::TestWithParam<LinkedCase> {
 protected:
  void TearDown() override { ::unsetenv(kComPortsVariable); }

  std::vector<int> Run(Operation operation) {
    switch (operation) {
      case Operation::read:
        ReadJournal::Clear();
        EXPECT_TRUE(scale_.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));
        ReadJournal::WaitForFinalStatus(kHang);
        EXPECT_TRUE(scale_.StopListener());
        return ReadJournal::Statuses();
      case Operation::scaleFirmware:
      case Operation::moduleFirmware: {
        FirmwareJournal::Clear();
        const bool module = operation == Operation::moduleFirmware;
        const std::string path = module ? ModuleImage() : FirmwareFile();
        EXPECT_TRUE(
            scale_.UpdateFirmware(path.c_str(), true, module, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
        FirmwareJournal::WaitForStatus(kHang);
        EXPECT_TRUE(scale_.StopListener());
        return FirmwareJournal::Statuses();
      }
      case Operation::wifi: {
        const bool set = scale_.SetWiFiParameter("DHCP", "enable");
        const bool got = scale_.GetWiFiParameter("dhcp") != nullptr;
        return {set ? 1 : 0, got ? 1 : 0};
      }
      case Operation::query:
        return {std::string(scale_.QuerySW9(3000).type) == zefosim::DeviceIdentity{}.type ? 1 : 0};
    }
    return {};
  }

  std::uint64_t StoredRecords() {
    std::uint64_t stored = 0;
    for (;;) {
      try {
        scale_.GetAlibiRecord(static_cast<std::int64_t>(stored + 1));
      } catch (const std::out_of_range&) {
        return stored;
      } catch (const std::exception&) {
        // stored, with a field that cannot be read
      }
      ++stored;
    }
  }

  CZEFOScale scale_;
};

TEST_P(ScaleFault, EndsWithItsStatusAndKeepsWhatCameBefore) {
  const FaultCase& c = GetParam().fault;
  zefosim::Options options;
  options.records = kRecords;
  options.seed = 19;
  c.spoil(options);
  zefosim::VirtualScale simulator(options);
  // Over TCP the module serves too, on an address of this process's own.
  ASSERT_NO_FATAL_FAILURE(testing::ConnectOver(
      GetParam().link, scale_, simulator,
      {.address = testing::LoopbackAddressOfThisProcess(19), .serveModule = true, .baud = "9600"}));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(c.operation), c.outcome);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kHang);

  if (c.operation == Operation::read) {
    const std::uint64_t stored = StoredRecords();
    EXPECT_EQ(stored, c.stored);
    const auto sent = simulator.recordLines();
    ASSERT_LE(c.intact, sent.size());
    for (std::uint64_t i = 0; i < std::min(c.intact, stored); ++i) {
      EXPECT_TRUE(testing::SameRecord(scale_.GetAlibiRecord(static_cast<std::int64_t>(i + 1)),
                                      testing::ExpectRecordLine(sent[i])))
          << "record " << i + 1;
    }
  }
  // The object goes on: it lets go of the link and takes it again.
  EXPECT_TRUE(scale_.Disconnect());
  EXPECT_TRUE(scale_.Connect()) << scale_.GetParameter("lasterror");
}

using zefosim::FirmwareAnswer;
using zefosim::Options;

const std::vector<int> kReadComplete = {kAlibiHeaderComplete, kAlibiListingComplete};
const std::vector<int> kReadFailedInHeader = {kAlibiFailed};
const std::vector<int> kReadFailedInRecords = {kAlibiHeaderComplete, kAlibiFailed};

std::vector<FaultCase> FaultCases() {
  return {
      {"NeverAnswersARead", [](Options& o) { o.faults.neverAnswer = true; }, Operation::read, kReadFailedInHeader},
      {"NeverAnswersAnUpdate",
       [](Options& o) { o.faults.neverAnswer = true; },
       Operation::scaleFirmware,
       {kFirmwareNoAnswer}},
      {"NeverAnswersAQuery", [](Options& o) { o.faults.neverAnswer = true; }, Operation::query, {0}},
      {"StopsAfterRecord7", [](Options& o) { o.faults.stopAfterRecord = 7; }, Operation::read, kReadFailedInRecords, 7,
       7},
      {"SkipsTheAnswerToRecord4", [](Options& o) { o.faults.skipAnswerAtRecord = 4; }, Operation::read, kReadComplete,
       kRecords, kRecords},
      // Late enough for the request to be repeated, with room before a
      // second silence would end the read.
      {"AnswersRecord5Late",
       [](Options& o) {
         o.faults.lateAtRecord = 5;
         o.faults.lateMs = 250;
       },
       Operation::read, kReadComplete, kRecords, kRecords},
      {"SplitsEveryReply", [](Options& o) { o.faults.splitGapMs = 20; }, Operation::read, kReadComplete, kRecords,
       kRecords},
      {"SplitsTheQueryAnswer", [](Options& o) { o.faults.splitGapMs = 20; }, Operation::query, {1}},
      {"SendsTheListingAtOnce", [](Options& o) { o.faults.burst = true; }, Operation::read, kReadComplete, kRecords,
       kRecords},
      {"FallsSilentAtHeaderLine3", [](Options& o) { o.faults.silentAtHeaderLine = 3; }, Operation::read,
       kReadFailedInHeader},
      {"FallsSilentAtHeaderLine5", [](Options& o) { o.faults.silentAtHeaderLine = 5; }, Operation::read,
       kReadFailedInHeader},
      {"TricklesEveryReply", [](Options& o) { o.faults.trickle = true; }, Operation::read, kReadComplete, kRecords,
       kRecords},
      {"TricklesTheQueryAnswer", [](Options& o) { o.faults.trickle = true; }, Operation::query, {1}},
      {"CutsRepliesAtRandom", [](Options& o) { o.faults.randomChunks = true; }, Operation::read, kReadComplete,
       kRecords, kRecords},
      {"AnnouncesNoCount", [](Options& o) { o.faults.badCount = true; }, Operation::read, kReadFailedInHeader},
      {"SpoilsTheNumberOfRecord9", [](Options& o) { o.faults.badRecordNumberAt = 9; }, Operation::read,
       kReadFailedInRecords, 8, 8},
      {"LeavesAFieldOutOfRecord6", [](Options& o) { o.faults.missingFieldAt = 6; }, Operation::read, kReadComplete,
       kRecords, 5},
      {"EndsEveryRecordWithAZeroByte", [](Options& o) { o.faults.zeroBytes = true; }, Operation::read, kReadComplete,
       kRecords, kRecords},
      {"PadsRecord12BeyondAnyLine", [](Options& o) { o.faults.overlongAt = 12; }, Operation::read, kReadFailedInRecords,
       11, 11},
      {"SendsGarbageBeforeRecord10", [](Options& o) { o.faults.garbageAt = 10; }, Operation::read, kReadFailedInRecords,
       9, 9},
      {"RefusesFirmwareLine3Once",
       [](Options& o) {
         o.faults.firmwareLine = 3;
         o.faults.firmwareAnswer = FirmwareAnswer::retryOnce;
       },
       Operation::scaleFirmware,
       {kFirmwareFinished}},
      {"RefusesFirmwareLine3Always",
       [](Options& o) {
         o.faults.firmwareLine = 3;
         o.faults.firmwareAnswer = FirmwareAnswer::retryAlways;
       },
       Operation::scaleFirmware,
       {kFirmwareLineRefused}},
      {"StopsTheUpdateAtLine4",
       [](Options& o) {
         o.faults.firmwareLine = 4;
         o.faults.firmwareAnswer = FirmwareAnswer::stop;
       },
       Operation::scaleFirmware,
       {kFirmwareStoppedEarly}},
      {"IgnoresFirmwareLine2Once",
       [](Options& o) {
         o.faults.firmwareLine = 2;
         o.faults.firmwareAnswer = FirmwareAnswer::silentOnce;
       },
       Operation::scaleFirmware,
       {kFirmwareFinished}},
      {"IgnoresFirmwareLine2Always",
       [](Options& o) {
         o.faults.firmwareLine = 2;
         o.faults.firmwareAnswer = FirmwareAnswer::silentAlways;
       },
       Operation::scaleFirmware,
       {kFirmwareNoAnswer}},
      {"NeverAcknowledgesTheUpdate",
       [](Options& o) { o.faults.silentFirmwareStart = true; },
       Operation::scaleFirmware,
       {kFirmwareFinished}},
      {"RefusesTheWiFiRelay", [](Options& o) { o.faults.refuseWifiConfig = true; }, Operation::wifi, {0, 0}},
      // The Ethernet module's own faults show on its update, over TCP only.
      {"ModuleRefusesTheLogin",
       [](Options& o) { o.module.refuseLogin = true; },
       Operation::moduleFirmware,
       {kModuleLoginRefused},
       0,
       0,
       {Link::tcp}},
      {"ModuleRefusesBlock2",
       [](Options& o) { o.module.refuseBlock = 2; },
       Operation::moduleFirmware,
       {kModuleBlockRefused},
       0,
       0,
       {Link::tcp}},
      {"ModuleStartsInItsLoader",
       [](Options& o) { o.module.startInLoaderMode = true; },
       Operation::moduleFirmware,
       {kFirmwareFinished},
       0,
       0,
       {Link::tcp}},
  };
}

std::vector<LinkedCase> LinkedCases() {
  std::vector<LinkedCase> cases;
  for (const FaultCase& fault : FaultCases()) {
    for (const Link link : fault.links) cases.push_back({fault, link});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, ScaleFault, ::testing::ValuesIn(LinkedCases()),
                         [](const ::testing::TestParamInfo<LinkedCase>& c) { return CaseNameOf(c.param); });

}  // namespace
}  // namespace zefo
