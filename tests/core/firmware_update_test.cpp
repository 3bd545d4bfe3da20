#include "core/firmware_update.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/firmware_image.h"
#include "core/zefo_scale.h"
#include "firmware_journal.h"
#include "scripted_transport.h"

// The scale firmware update against a scripted scale: the lines in order,
// the verdicts, the silences, and one status at the end whatever happens.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::FirmwareJournal;
using testing::ScriptedTransport;

const std::string kCommand = "Sfirmwupd\r\n";
const std::string kAcknowledgement = "Mfirmwupd\r\n";

std::string Sent(int line) { return "line " + std::to_string(line) + "\r\n"; }

class ScaleFirmware : public ::testing::Test {
 protected:
  ScaleFirmware() {
    auto owned = std::make_unique<ScriptedTransport>();
    transport_ = owned.get();
    scale_.UseTransport(std::move(owned));
    scale_.Connect();
    FirmwareJournal::Clear();
  }

  // A file of `count` lines, "line 1" to "line count".
  static std::string FileOf(int count) {
    std::string text;
    for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\n";
    return testing::WriteTestFile("firmware.txt", text);
  }

  // Every line that gets no other rule gets "f1".
  void AcknowledgeLines(int count) {
    for (int line = 1; line <= count; ++line) transport_->ReplyTo(Sent(line), {"f1\r\n"});
  }

  // The one status, once the listener is gone and nothing more can come.
  std::vector<int> Outcome() {
    FirmwareJournal::WaitForStatus(20s);
    scale_.StopListener();
    return FirmwareJournal::Statuses();
  }

  CZEFOScale scale_;
  ScriptedTransport* transport_;
};

TEST_F(ScaleFirmware, SendsEveryLineAfterTheSwitchToTheUpdateRate) {
  transport_->ReplyTo(kCommand, {kAcknowledgement});
  AcknowledgeLines(4);
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(4).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(Outcome(), std::vector<int>{kFirmwareFinished});
  EXPECT_EQ(transport_->Sent(), (std::vector<std::string>{kCommand, Sent(1), Sent(2), Sent(3), Sent(4)}));
  EXPECT_EQ(FirmwareJournal::Progress(), (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
  EXPECT_EQ(transport_->BaudRate(), 115200);
  const auto threads = FirmwareJournal::CallbackThreads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST_F(ScaleFirmware, WithoutTheCommandTheFirstLineGoesAtTheCurrentRate) {
  AcknowledgeLines(2);
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(2).c_str(), false, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(Outcome(), std::vector<int>{kFirmwareFinished});
  EXPECT_EQ(transport_->Sent(), (std::vector<std::string>{Sent(1), Sent(2)}));
  EXPECT_EQ(transport_->BaudRate(), 9600);
}

TEST_F(ScaleFirmware, AScaleThatNeverAcknowledgesTheCommandStillGetsTheLines) {
  AcknowledgeLines(2);
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(2).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(Outcome(), std::vector<int>{kFirmwareFinished});
  EXPECT_EQ(transport_->Sent(), (std::vector<std::string>{kCommand, kCommand, Sent(1), Sent(2)}));
  EXPECT_EQ(transport_->BaudRate(), 115200);
}

TEST_F(ScaleFirmware, ASecondAcknowledgementIsNoVerdictOnALine) {
  // As when the answer to the first command comes late and the repeated
  // command is answered too: the second one arrives while line 1 waits.
  transport_->ReplyTo(kCommand, {kAcknowledgement + kAcknowledgement});
  transport_->ReplyTimes(Sent(2), 1, {"f2\r\n"});
  AcknowledgeLines(3);
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(3).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(Outcome(), std::vector<int>{kFirmwareFinished});
  EXPECT_EQ(transport_->Sent(), (std::vector<std::string>{kCommand, Sent(1), Sent(2), Sent(2), Sent(3)}));
  EXPECT_EQ(FirmwareJournal::Progress(), (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3}));
}

// How the scale answers each time line 2 is sent; every other line gets "f1".
struct VerdictCase {
  const char* name;
  std::vector<std::string> answersToLine2;  // "" is silence
  int status;
  int timesLine2Sent;
  bool line3Sent;
  const char* reason;  // "lasterror" afterwards: the line the update reached
};

void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class ScaleFirmwareVerdicts : public ScaleFirmware, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ScaleFirmwareVerdicts, EndAsTheScaleDecides) {
  const VerdictCase& c = GetParam();
  transport_->ReplyTo(kCommand, {kAcknowledgement});
  for (const auto& answer : c.answersToLine2) {
    transport_->ReplyTimes(Sent(2), 1, answer.empty() ? std::vector<std::string>{} : std::vector{answer + "\r\n"});
  }
  AcknowledgeLines(3);
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(3).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(Outcome(), std::vector<int>{c.status});
  EXPECT_EQ(transport_->SentCount(Sent(2)), c.timesLine2Sent);
  EXPECT_EQ(transport_->SentCount(Sent(3)), c.line3Sent ? 1 : 0);
  EXPECT_STREQ(scale_.GetParameter("lasterror"), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Line2, ScaleFirmwareVerdicts,
    ::testing::Values(
        VerdictCase{"StopBeforeTheLastLineFails",
                    {"f3"},
                    kFirmwareStoppedEarly,
                    1,
                    false,
                    "the scale stopped the update at line 2 of 3"},
        VerdictCase{"UpperCaseNextCounts", {"F1"}, kFirmwareFinished, 1, true, ""},
        VerdictCase{"RefusedOnceIsSentAgain", {"f2", "f1"}, kFirmwareFinished, 2, true, ""},
        VerdictCase{
            "RefusedTwiceEnds", {"f2", "f2"}, kFirmwareLineRefused, 2, false, "the scale refused line 2 of 3 twice"},
        VerdictCase{"SilentOnceIsSentAgain", {"", "f1"}, kFirmwareFinished, 2, true, ""},
        VerdictCase{"SilentTwiceEnds",
                    {"", ""},
                    kFirmwareNoAnswer,
                    2,
                    false,
                    "the scale did not answer line 2 of 3, sent twice"},
        VerdictCase{"RefusedThenSilentEnds",
                    {"f2", ""},
                    kFirmwareNoAnswer,
                    2,
                    false,
                    "the scale did not answer line 2 of 3, sent twice"},
        VerdictCase{"UnknownAnswerFails",
                    {"OK"},
                    kFirmwareFailed,
                    1,
                    false,
                    "the scale gave an answer that is none of f1, f2 and f3 at line 2 of 3"},
        // The scale's bytes never reach the caller's terminal.
        VerdictCase{"TerminalControlIsNotRepeated",
                    {"\x1b]0;owned\x07"},
                    kFirmwareFailed,
                    1,
                    false,
                    "the scale gave an answer that is none of f1, f2 and f3 at line 2 of 3"}),
    [](const ::testing::TestParamInfo<VerdictCase>& c) { return std::string(c.param.name); });

TEST_F(ScaleFirmware, AStopAtTheLastLineEndsWell) {
  transport_->ReplyTo(kCommand, {kAcknowledgement});
  AcknowledgeLines(2);
  transport_->ReplyTo(Sent(3), {"f3\r\n"});
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(3).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(Outcome(), std::vector<int>{kFirmwareFinished});
  EXPECT_EQ(transport_->SentCount(Sent(3)), 1);
}

TEST_F(ScaleFirmware, AnUnopenedConnectionIsRefusedAtOnce) {
  scale_.Disconnect();
  EXPECT_FALSE(
      scale_.UpdateFirmware(FileOf(2).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_NE(std::string(scale_.GetParameter("lasterror")).find("not open"), std::string::npos);
  EXPECT_TRUE(transport_->Sent().empty());
  EXPECT_TRUE(FirmwareJournal::Statuses().empty());
}

TEST_F(ScaleFirmware, ARefusalAfterTheLastLineEndsWithoutReadingPastTheFile) {
  transport_->ReplyTo(kCommand, {kAcknowledgement});
  transport_->ReplyTo(Sent(1), {"f1\r\nf2\r\n"});
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(1).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(Outcome(), std::vector<int>{kFirmwareFailed});
  EXPECT_EQ(transport_->Sent(), (std::vector<std::string>{kCommand, Sent(1)}));
}

struct FileCase {
  const char* name;
  const char* bytes;
  std::vector<std::string> lines;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class FirmwareFileLines : public ::testing::TestWithParam<FileCase> {};

TEST_P(FirmwareFileLines, KeepEveryLineWithoutItsEnd) {
  EXPECT_EQ(SplitFirmwareLines(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Files, FirmwareFileLines,
                         ::testing::Values(FileCase{"LineFeeds", "a\nb\n", {"a", "b"}},
                                           FileCase{"CarriageReturnLineFeeds", "a\r\nb\r\n", {"a", "b"}},
                                           FileCase{"EmptyLinesKept", "a\n\n\r\nb\n", {"a", "", "", "b"}},
                                           FileCase{"LastLineWithoutEnd", "a\nb", {"a", "b"}},
                                           FileCase{"OnlyALineEnd", "\n", {""}},
                                           FileCase{"CarriageReturnInsideALineKept", "a\rb\n", {"a\rb"}},
                                           FileCase{"Empty", "", {}}),
                         [](const ::testing::TestParamInfo<FileCase>& c) { return std::string(c.param.name); });

struct UnusableFileCase {
  const char* name;
  std::string (*path)();
  const char* reason;
};

void PrintTo(const UnusableFileCase& c, std::ostream* out) { *out << c.name; }

class UnusableFirmwareFile : public ScaleFirmware, public ::testing::WithParamInterface<UnusableFileCase> {};

TEST_P(UnusableFirmwareFile, IsRefusedWithItsReasonAndNothingSent) {
  const std::string path = GetParam().path();
  bool started = true;
  EXPECT_NO_THROW(started = scale_.UpdateFirmware(path.c_str(), true, false, FirmwareJournal::OnProgress,
                                                  FirmwareJournal::OnStatus));
  EXPECT_FALSE(started);
  const std::string reason = scale_.GetParameter("lasterror");
  EXPECT_NE(reason.find(path), std::string::npos) << reason;
  EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
  EXPECT_TRUE(transport_->Sent().empty());
  EXPECT_TRUE(FirmwareJournal::Statuses().empty());
}

// One Intel HEX record, its checksum made right.
std::string HexRecord(int type, int address, const std::vector<int>& data) {
  std::vector<int> bytes = {static_cast<int>(data.size()), address >> 8, address & 0xff, type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  int sum = 0;
  for (const int byte : bytes) sum += byte;
  bytes.push_back((256 - sum % 256) % 256);
  std::string record = ":";
  char digits[3];
  for (const int byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    record += digits;
  }
  return record;
}

std::string HexData(int address) { return HexRecord(0, address, {0x02, 0x33, 0x7A, 0xFF}); }
const std::string kHexEnd = HexRecord(1, 0, {});

std::string HexFile(const std::vector<std::string>& records, const char* lineEnd = "\n") {
  std::string text;
  for (const auto& record : records) text += record + lineEnd;
  return text;
}

// The same bytes whatever the run: enough of them to hold every kind.
std::string RandomBytes(std::size_t count) {
  std::string bytes;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 16);
  }
  return bytes;
}

std::string Written(const std::string& bytes) { return testing::WriteTestFile("unusable.txt", bytes); }

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableFirmwareFile,
    ::testing::Values(
        UnusableFileCase{"Missing", [] { return ::testing::TempDir() + "zefo-no-such-firmware.txt"; }, "No such file"},
        UnusableFileCase{"Empty", [] { return Written(""); }, "is empty"},
        UnusableFileCase{"Directory", [] { return ::testing::TempDir(); }, "is not a regular file (a folder)"},
        UnusableFileCase{"OnlyBlankLines", [] { return Written("\n  \r\n\t\n"); }, "holds no firmware lines"},
        UnusableFileCase{"NulByte", [] { return Written(std::string("line 1\nli\0ne 2\n", 15)); },
                         "line 2 holds a control character (0x00)"},
        UnusableFileCase{"Escape", [] { return Written("line 1\x1b\nline 2\n"); },
                         "line 1 holds a control character (0x1B)"},
        UnusableFileCase{"RandomBytes", [] { return Written(RandomBytes(3000)); }, "holds a control character"},
        UnusableFileCase{"LineOverTheLimit",
                         [] { return Written("line 1\n" + std::string(kScaleFirmwareLineLimit + 1, 'A') + "\n"); },
                         "line 2 is longer than 1024 characters"},
        UnusableFileCase{"LargerThanTheLimit", [] { return Written(std::string(kScaleFirmwareLimit + 1, '\n')); },
                         "is larger than 4194304 bytes"},
        UnusableFileCase{"HexWithoutItsEndRecord",
                         [] {
                           return Written(HexFile({HexData(0), HexData(4)}));
                         },
                         "the Intel HEX end record is missing"},
        UnusableFileCase{"HexCutInARecord", [] { return Written(HexFile({HexData(0)}) + HexData(4).substr(0, 9)); },
                         "line 2 is a cut or overlong Intel HEX record"},
        UnusableFileCase{"HexWithAWrongChecksum",
                         [] {
                           std::string bad = HexData(4);
                           bad.back() = bad.back() == '0' ? '1' : '0';
                           return Written(HexFile({HexData(0), bad, kHexEnd}));
                         },
                         "line 2 is an Intel HEX record with a wrong checksum"},
        UnusableFileCase{"HexWithOtherDigits",
                         [] {
                           return Written(HexFile({":0400000002337AGG", kHexEnd}));
                         },
                         "line 1 is no Intel HEX record"},
        UnusableFileCase{"HexRecordsAfterTheEnd",
                         [] {
                           return Written(HexFile({HexData(0), kHexEnd, HexData(4)}));
                         },
                         "line 3 follows the Intel HEX end record on line 2"}),
    [](const ::testing::TestParamInfo<UnusableFileCase>& c) { return std::string(c.param.name); });

#ifndef _WIN32
TEST_F(ScaleFirmware, AFifoIsRefusedWithoutWaitingForAWriter) {
  const std::string path = ::testing::TempDir() + "zefo-firmware-fifo-" + std::to_string(::getpid());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const bool started =
      scale_.UpdateFirmware(path.c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus);
  const bool modulesStarted =
      scale_.UpdateFirmware(path.c_str(), true, true, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus);
  ::unlink(path.c_str());
  EXPECT_FALSE(started);
  EXPECT_FALSE(modulesStarted);
  EXPECT_NE(std::string(scale_.GetParameter("lasterror")).find("is not a regular file (a FIFO)"), std::string::npos);
  EXPECT_TRUE(transport_->Sent().empty());
  EXPECT_TRUE(FirmwareJournal::Statuses().empty());
}
#endif

// Images that pass, for all that they look unusual.
struct UsableImageCase {
  const char* name;
  std::string (*text)();
};

void PrintTo(const UsableImageCase& c, std::ostream* out) { *out << c.name; }

class UsableScaleImage : public ::testing::TestWithParam<UsableImageCase> {};

TEST_P(UsableScaleImage, PassesTheChecks) {
  const auto fault = ScaleFirmwareFault(SplitFirmwareLines(GetParam().text()));
  EXPECT_FALSE(fault) << *fault;
}

INSTANTIATE_TEST_SUITE_P(
    Images, UsableScaleImage,
    ::testing::Values(UsableImageCase{"HexWithCarriageReturns",
                                      [] {
                                        return HexFile({HexData(0), HexData(4), kHexEnd}, "\r\n");
                                      }},
                      UsableImageCase{"HexWithBlankLines",
                                      [] {
                                        return HexFile({HexData(0), "", HexData(4), kHexEnd, ""});
                                      }},
                      UsableImageCase{"HexInLowerCase",
                                      [] {
                                        std::string record = HexData(0);
                                        for (char& c : record)
                                          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                                        return HexFile({record, kHexEnd});
                                      }},
                      UsableImageCase{"TextWithTabsAndOneColonLine", [] { return std::string("a\tb\n:not hex\nc\n"); }},
                      UsableImageCase{"TextWithLettersBeyondAscii", [] { return std::string("za\xBF\xF3\xB3\xE6\n"); }},
                      UsableImageCase{"LineOfTheLongestLength",
                                      [] { return std::string(kScaleFirmwareLineLimit, 'F') + "\n"; }}),
    [](const ::testing::TestParamInfo<UsableImageCase>& c) { return std::string(c.param.name); });

TEST_F(ScaleFirmware, WhileItRunsTheDeviceRefusesWhatWouldDisturbIt) {
  // The scale stays silent: the update waits for its acknowledgement.
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(2).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_FALSE(
      scale_.UpdateFirmware(FileOf(2).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_FALSE(scale_.ReadAlibi(nullptr, nullptr));
  EXPECT_FALSE(scale_.StartSI(nullptr, 0));
  EXPECT_FALSE(scale_.SendST(100));
  EXPECT_FALSE(scale_.SendSJ(100));
  EXPECT_FALSE(scale_.QuerySx3(100).valid);
  EXPECT_FALSE(scale_.SetParameter("baud", "9600"));
  EXPECT_EQ(scale_.GetParameter("baud"), nullptr);
  EXPECT_STREQ(scale_.GetParameter("ConnectionKind"), "USB");
  EXPECT_FALSE(scale_.Connect());
  EXPECT_FALSE(scale_.Disconnect());
  EXPECT_EQ(transport_->Sent(), std::vector<std::string>{kCommand});
  EXPECT_TRUE(FirmwareJournal::Statuses().empty());

  // Stopping it from outside ends it with its one status, and frees the device.
  scale_.StopListener();
  EXPECT_EQ(FirmwareJournal::Statuses(), std::vector<int>{kFirmwareFailed});
  EXPECT_TRUE(scale_.SetParameter("baud", "9600"));
}

TEST_F(ScaleFirmware, ReleasedDuringTheUpdateReportsItsEnd) {
  auto* scale = new CZEFOScale;
  scale->UseTransport(std::make_unique<ScriptedTransport>());
  ASSERT_TRUE(scale->Connect());
  ASSERT_TRUE(
      scale->UpdateFirmware(FileOf(2).c_str(), true, false, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  static_cast<CZEFODeviceInterface*>(scale)->Release();
  EXPECT_EQ(FirmwareJournal::Statuses(), std::vector<int>{kFirmwareFailed});
}

TEST_F(ScaleFirmware, ModuleUpdateOnAnotherTransportFailsOnItsThreadWithoutTouchingIt) {
  ASSERT_TRUE(scale_.Connect());
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(2).c_str(), true, true, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(FirmwareJournal::WaitForStatus(20s), std::vector<int>{kFirmwareFailed});
  const auto threads = FirmwareJournal::CallbackThreads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_TRUE(transport_->Sent().empty());
  EXPECT_TRUE(transport_->IsOpen());
  EXPECT_NE(std::string(scale_.GetParameter("lasterror")).find("Ethernet"), std::string::npos);
}

// A caller that gives up on the device as soon as the module update ends.
CZEFOScale* scaleToLetGo = nullptr;

void LetGoOnStatus(int status) {
  scaleToLetGo->SetConnectionKind(2);
  static_cast<CZEFODeviceInterface*>(scaleToLetGo)->Release();
  FirmwareJournal::OnStatus(status);
}

TEST_F(ScaleFirmware, AModuleUpdatesCallbackMayNotEndTheThreadItRunsOn) {
  scaleToLetGo = &scale_;
  ASSERT_TRUE(scale_.UpdateFirmware(FileOf(2).c_str(), true, true, FirmwareJournal::OnProgress, LetGoOnStatus));
  EXPECT_EQ(FirmwareJournal::WaitForStatus(20s), std::vector<int>{kFirmwareFailed});
  // Both calls did nothing: the device still has its kind and its transport.
  EXPECT_STREQ(scale_.GetParameter("ConnectionKind"), "USB");
  EXPECT_TRUE(transport_->IsOpen());
  scale_.SetConnectionKind(2);
  EXPECT_STREQ(scale_.GetParameter("ConnectionKind"), "ETH");
}

std::atomic<int> readings{0};
void OnReading(WeightReading) { ++readings; }

TEST_F(ScaleFirmware, AModuleUpdateEndsAStandingReadingFirst) {
  // The module update reopens the transport: no listener may still read it.
  ASSERT_TRUE(scale_.StartSI(OnReading, 0));
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(1).c_str(), true, true, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(FirmwareJournal::WaitForStatus(20s), std::vector<int>{kFirmwareFailed});
  readings = 0;
  const std::string reading = "+    12.50 kg\r\n";
  transport_->Deliver(reading);
  // Nobody else reads the transport: the reading still waits in it for us.
  std::string waiting;
  int count = static_cast<int>(reading.size());
  transport_->Receive(waiting, count);
  EXPECT_EQ(waiting, reading);
  EXPECT_EQ(readings.load(), 0);
}

}  // namespace
}  // namespace zefo
