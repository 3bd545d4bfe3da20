#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "cli_commands.h"

// Firmware updates of the scale and of its Ethernet module: a progress bar
// while a person watches, the outcome in words, and an exit status of 0 only
// when the update has ended well.
namespace zefocli {
namespace {

constexpr int kBarWidth = 40;

std::mutex statusMutex;  // guards finalStatus
std::condition_variable statusChanged;
int finalStatus = -1;
bool drawBar = false;  // set before the update starts, read on the library's thread

void OnProgress(double fraction) {
  if (!drawBar) return;
  const int filled = static_cast<int>(fraction * kBarWidth + 0.5);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kBarWidth, ' ');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100 + 0.5));
}

void OnStatus(int status) {
  std::lock_guard lock(statusMutex);
  finalStatus = status;
  statusChanged.notify_all();
}

const char* StatusWords(int status) {
  switch (status) {
    case kFirmwareFinished:
      return "firmware update finished";
    case kFirmwareLineRefused:
      return "the scale refused a firmware line twice";
    case kFirmwareNoAnswer:
      return "the scale did not answer a firmware line sent twice";
    case kFirmwareFailed:
      return "firmware update failed";
    case kModuleNotInLoader:
      return "the module did not switch to its loader";
    case kModuleLoginRefused:
      return "the module refused the login";
    case kModuleEndRefused:
      return "the module refused to end the upload";
    case kModuleUploadRefused:
      return "the module refused to start the upload";
    case kModuleBlockRefused:
      return "the module refused a firmware block";
    default:
      return "firmware update ended with an unknown status";
  }
}

std::string LastError(CZEFODeviceInterface& device) {
  const char* reason = device.GetParameter("lasterror");
  return reason == nullptr ? std::string() : reason;
}

}  // namespace

int UpdateFirmwareFromFile(CZEFODeviceInterface& device, const CliOptions& options) {
  const auto& words = options.arguments;
  const bool module = !words.empty() && words[0] == "--module";
  if (words.size() != (module ? 2u : 1u)) throw std::invalid_argument("firmware wants FILE or --module FILE");
  const std::string& path = words.back();
  // The module update reopens the connection itself, as its service channel.
  if (!module) ConnectOrExplain(device);
  drawBar = ::isatty(STDERR_FILENO) == 1;
  if (!device.UpdateFirmware(path.c_str(), true, module, OnProgress, OnStatus)) {
    std::printf("firmware update not started: %s\n", LastError(device).c_str());
    return 1;
  }
  int status;
  {
    std::unique_lock lock(statusMutex);
    statusChanged.wait(lock, [] { return finalStatus >= 0; });  // every update ends with one status
    status = finalStatus;
  }
  if (drawBar) {
    // The scale's progress stops at its last line; a finished update fills the bar.
    if (status == kFirmwareFinished) OnProgress(1.0);
    std::fputs("\n", stderr);
  }
  std::string outcome = StatusWords(status);
  if (status == kFirmwareFailed) {
    const std::string reason = LastError(device);
    if (!reason.empty()) outcome += ": " + reason;
  }
  std::printf("%s (status %d)\n", outcome.c_str(), status);
  if (!module) device.Disconnect();
  return status == kFirmwareFinished ? 0 : 1;
}

}  // namespace zefocli
