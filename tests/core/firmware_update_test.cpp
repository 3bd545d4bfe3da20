#include "core/firmware_update.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
}

INSTANTIATE_TEST_SUITE_P(
    Line2, ScaleFirmwareVerdicts,
    ::testing::Values(VerdictCase{"StopEndsWell", {"f3"}, kFirmwareFinished, 1, false},
                      VerdictCase{"UpperCaseNextCounts", {"F1"}, kFirmwareFinished, 1, true},
                      VerdictCase{"RefusedOnceIsSentAgain", {"f2", "f1"}, kFirmwareFinished, 2, true},
                      VerdictCase{"RefusedTwiceEnds", {"f2", "f2"}, kFirmwareLineRefused, 2, false},
                      VerdictCase{"SilentOnceIsSentAgain", {"", "f1"}, kFirmwareFinished, 2, true},
                      VerdictCase{"SilentTwiceEnds", {"", ""}, kFirmwareNoAnswer, 2, false},
                      VerdictCase{"RefusedThenSilentEnds", {"f2", ""}, kFirmwareNoAnswer, 2, false},
                      VerdictCase{"UnknownAnswerFails", {"OK"}, kFirmwareFailed, 1, false}),
    [](const ::testing::TestParamInfo<VerdictCase>& c) { return std::string(c.param.name); });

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
  std::string failure;
  const auto lines = ReadFirmwareLines(testing::WriteTestFile("lines.txt", GetParam().bytes), failure);
  ASSERT_TRUE(lines) << failure;
  EXPECT_EQ(*lines, GetParam().lines);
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

#ifdef _WIN32
// Windows refuses to open a folder as a file at all; Linux opens it and fails the read.
constexpr const char* kFolderReason = "cannot open";
#else
constexpr const char* kFolderReason = "cannot read";
#endif

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableFirmwareFile,
    ::testing::Values(UnusableFileCase{"Missing", [] { return ::testing::TempDir() + "zefo-no-such-firmware.txt"; },
                                       "No such file"},
                      UnusableFileCase{"Empty", [] { return testing::WriteTestFile("empty.txt", ""); }, "empty"},
                      UnusableFileCase{"Directory", [] { return ::testing::TempDir(); }, kFolderReason}),
    [](const ::testing::TestParamInfo<UnusableFileCase>& c) { return std::string(c.param.name); });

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

std::atomic<int> readings{0};
void OnReading(WeightReading) { ++readings; }

TEST_F(ScaleFirmware, AModuleUpdateEndsAStandingReadingFirst) {
  // The module update reopens the transport: no listener may still read it.
  ASSERT_TRUE(scale_.StartSI(OnReading, 0));
  ASSERT_TRUE(
      scale_.UpdateFirmware(FileOf(1).c_str(), true, true, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  EXPECT_EQ(FirmwareJournal::WaitForStatus(20s), std::vector<int>{kFirmwareFailed});
  readings = 0;
  transport_->Deliver("+    12.50 kg\r\n");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(readings.load(), 0);
}

}  // namespace
}  // namespace zefo
