#include "modules/tibbo_firmware.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "firmware_journal.h"
#include "net_peers.h"
#include "scripted_transport.h"
#include "zefosim/virtual_scale.h"

// The Ethernet module's firmware update against the virtual module on its
// UDP service channel, through the scale object as callers drive it.
namespace zefo::testing {
namespace {

using namespace std::chrono_literals;

// Every byte value, so that NUL and the letters of the replies travel too.
std::string Image(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
  return bytes;
}

std::string Block(int number, const std::string& image) {
  std::string datagram = "D";
  datagram += static_cast<char>(number >> 8);
  datagram += static_cast<char>(number & 0xff);
  return datagram + image.substr(static_cast<std::size_t>(number) * 128, 128);
}

std::vector<std::string> Blocks(const std::string& image) {
  std::vector<std::string> blocks;
  for (std::size_t at = 0; at < image.size(); at += 128) blocks.push_back(Block(static_cast<int>(at / 128), image));
  return blocks;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

int ThreadsNamed(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    if (taskName == name) ++count;
  }
  return count;
}

// The scale over TCP behind its module, both on a loopback address of
// this test process's own.
class ModuleFirmware : public ::testing::Test {
 protected:
  void Start(zefosim::ModuleOptions module) {
    zefosim::Options options;
    options.module = std::move(module);
    simulator_ = std::make_unique<zefosim::VirtualScale>(options);
    dataPort_ = std::to_string(simulator_->listenTcp(address_));
    simulator_->serveModule(address_);
    scale_.SetConnectionKind(2);
    ASSERT_TRUE(scale_.SetParameter("ip", address_.c_str()));
    ASSERT_TRUE(scale_.SetParameter("port", dataPort_.c_str()));
    ASSERT_TRUE(scale_.Connect()) << scale_.GetParameter("lasterror");
    FirmwareJournal::Clear();
  }

  std::vector<int> Update(const std::string& path) {
    EXPECT_TRUE(
        scale_.UpdateFirmware(path.c_str(), false, true, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
    return FirmwareJournal::WaitForStatus(60s);
  }

  TemporaryWorkingDirectory directory_;
  const std::string address_ = LoopbackAddress(0);
  std::string dataPort_;
  std::unique_ptr<zefosim::VirtualScale> simulator_;
  CZEFOScale scale_;
};

TEST_F(ModuleFirmware, SwitchesToTheLoaderAndUploadsTheImageInBlocks) {
  Start({});
  const std::string image = Image(300);
  EXPECT_EQ(Update(WriteTestFile("module.bin", image)), std::vector<int>{kFirmwareFinished});
  EXPECT_EQ(simulator_->moduleCommands(), Join({{"X", "L", "N", "X", "Q"}, Blocks(image), {"E", "X"}}));
  const auto blocks = Blocks(image);
  EXPECT_EQ(blocks[0].size(), 131u);
  EXPECT_EQ(blocks[2].size(), 47u);
  EXPECT_EQ(simulator_->moduleFirmwareImage(), std::vector<std::uint8_t>(image.begin(), image.end()));
  EXPECT_EQ(FirmwareJournal::Progress(), (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
  const auto threads = FirmwareJournal::CallbackThreads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(threads[0], std::this_thread::get_id());

  // The data channel comes back once the caller sets it again.
  ASSERT_TRUE(scale_.SetParameter("protokol", "tcp"));
  ASSERT_TRUE(scale_.SetParameter("port", dataPort_.c_str()));
  ASSERT_TRUE(scale_.Connect()) << scale_.GetParameter("lasterror");
  EXPECT_TRUE(scale_.SendST(2000));
}

// A module that misbehaves, or a file that cannot go: the status, and every
// datagram the module saw.
struct UploadCase {
  const char* name;
  void (*setUp)(zefosim::ModuleOptions&);
  std::string (*file)();
  int status;
  std::vector<std::string> (*commands)();
  std::vector<double> progress;
  const char* reason;  // in "lasterror"
};

void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }

class ModuleFirmwareOutcomes : public ModuleFirmware, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(ModuleFirmwareOutcomes, EndWithTheirStatusAfterTheseDatagrams) {
  const UploadCase& c = GetParam();
  zefosim::ModuleOptions module;
  c.setUp(module);
  Start(module);
  EXPECT_EQ(Update(c.file()), std::vector<int>{c.status});
  EXPECT_EQ(simulator_->moduleCommands(), c.commands());
  EXPECT_EQ(FirmwareJournal::Progress(), c.progress);
  const std::string reason = scale_.GetParameter("lasterror");
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
}

std::string Image256() { return WriteTestFile("module256.bin", Image(256)); }

INSTANTIATE_TEST_SUITE_P(Uploads, ModuleFirmwareOutcomes,
                         ::testing::Values(UploadCase{"AlreadyInTheLoader",
                                                      [](zefosim::ModuleOptions& m) { m.startInLoaderMode = true; },
                                                      Image256,
                                                      kFirmwareFinished,
                                                      [] {
                                                        return Join({{"X", "Q"}, Blocks(Image(256)), {"E", "X"}});
                                                      },
                                                      {0.5, 1.0},
                                                      ""},
                                           UploadCase{"LoginRefused",
                                                      [](zefosim::ModuleOptions& m) { m.refuseLogin = true; },
                                                      Image256,
                                                      kModuleLoginRefused,
                                                      [] {
                                                        return std::vector<std::string>{"X", "L"};
                                                      },
                                                      {},
                                                      "the module refused the login"},
                                           UploadCase{"BlockRefused",
                                                      [](zefosim::ModuleOptions& m) { m.refuseBlock = 1; },
                                                      Image256,
                                                      kModuleBlockRefused,
                                                      [] {
                                                        return Join({{"X", "L", "N", "X", "Q"}, Blocks(Image(256))});
                                                      },
                                                      {0.5},
                                                      "the module refused block 2 of 2"}),
                         [](const ::testing::TestParamInfo<UploadCase>& c) { return std::string(c.param.name); });

// A module image that cannot be right: refused before the module hears anything.
struct RefusedImageCase {
  const char* name;
  std::string (*file)();
  const char* reason;
};

void PrintTo(const RefusedImageCase& c, std::ostream* out) { *out << c.name; }

class RefusedModuleImages : public ModuleFirmware, public ::testing::WithParamInterface<RefusedImageCase> {};

TEST_P(RefusedModuleImages, NeverReachTheModule) {
  Start({});
  const std::string path = GetParam().file();
  EXPECT_FALSE(
      scale_.UpdateFirmware(path.c_str(), false, true, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  const std::string reason = scale_.GetParameter("lasterror");
  EXPECT_NE(reason.find(path), std::string::npos) << reason;
  EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
  EXPECT_TRUE(simulator_->moduleCommands().empty());
  EXPECT_TRUE(FirmwareJournal::Statuses().empty());
  // The data connection is left as it was.
  EXPECT_TRUE(scale_.SendST(2000));
}

INSTANTIATE_TEST_SUITE_P(
    Images, RefusedModuleImages,
    ::testing::Values(RefusedImageCase{"Empty", [] { return WriteTestFile("empty.bin", ""); }, "is empty"},
                      RefusedImageCase{"Missing", [] { return ::testing::TempDir() + "zefo-no-such-module.bin"; },
                                       "cannot open"},
                      RefusedImageCase{"Folder", [] { return ::testing::TempDir(); }, "is not a regular file"},
                      RefusedImageCase{"MoreThan65535Blocks",
                                       [] { return WriteTestFile("huge.bin", std::string(65535 * 128 + 1, 'x')); },
                                       "is larger than 8388480 bytes"}),
    [](const ::testing::TestParamInfo<RefusedImageCase>& c) { return std::string(c.param.name); });

// How the update judges the module's answer to a block.
struct BlockReplyCase {
  const char* name;
  const char* reply;  // "" is silence
  int status;
};

void PrintTo(const BlockReplyCase& c, std::ostream* out) { *out << c.name; }

class ModuleBlockReplies : public ::testing::TestWithParam<BlockReplyCase> {};

TEST_P(ModuleBlockReplies, DecideTheOutcome) {
  const BlockReplyCase& c = GetParam();
  const std::string image = Image(128);
  ScriptedTransport transport;
  transport.ReplyTo("X", {"A0.1.2.3.4.5/ZEFO/L"});  // already in its loader
  transport.ReplyTo("Q", {"A"});
  if (*c.reply != '\0') transport.ReplyTo(Block(0, image), {c.reply});
  transport.ReplyTo("E", {"A"});
  FirmwareJournal::Clear();
  {
    WatekFirmTibbo update(image, &transport, FirmwareJournal::OnProgress, FirmwareJournal::OnStatus);
    update.Start();
    FirmwareJournal::WaitForStatus(60s);
  }
  EXPECT_EQ(FirmwareJournal::Statuses(), std::vector<int>{c.status});
  const auto sent = transport.Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "E"), c.status == kFirmwareFinished ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Replies, ModuleBlockReplies,
                         ::testing::Values(BlockReplyCase{"Accepted", "A", kFirmwareFinished},
                                           BlockReplyCase{"AcceptedInLowerCase", "a", kFirmwareFinished},
                                           BlockReplyCase{"AcceptanceBeforeRefusal", "AF", kFirmwareFinished},
                                           BlockReplyCase{"Refused", "F", kModuleBlockRefused},
                                           BlockReplyCase{"RefusedInLowerCase", "f", kModuleBlockRefused},
                                           BlockReplyCase{"SomethingElse", "X", kFirmwareFailed},
                                           BlockReplyCase{"Silence", "", kFirmwareFailed}),
                         [](const ::testing::TestParamInfo<BlockReplyCase>& c) { return std::string(c.param.name); });

TEST_F(ModuleFirmware, ReleaseDuringTheUpdateEndsItAndItsThread) {
  zefosim::Options options;
  simulator_ = std::make_unique<zefosim::VirtualScale>(options);
  simulator_->serveModule(address_);
  auto* scale = new CZEFOScale;
  scale->SetConnectionKind(2);
  ASSERT_TRUE(scale->SetParameter("ip", address_.c_str()));
  FirmwareJournal::Clear();
  ASSERT_TRUE(scale->UpdateFirmware(WriteTestFile("module.bin", Image(300)).c_str(), false, true,
                                    FirmwareJournal::OnProgress, FirmwareJournal::OnStatus));
  // The module switches to its loader: the update waits for it to restart.
  ASSERT_TRUE(WaitUntil([&] { return simulator_->moduleCommands().size() >= 3; }, 20s));
  EXPECT_FALSE(scale->SetParameter("port", "5000"));
  static_cast<CZEFODeviceInterface*>(scale)->Release();
  EXPECT_EQ(FirmwareJournal::Statuses(), std::vector<int>{kFirmwareFailed});
  EXPECT_EQ(ThreadsNamed("WFT"), 0);
  const auto commands = simulator_->moduleCommands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "Q"), 0);
}

}  // namespace
}  // namespace zefo::testing
