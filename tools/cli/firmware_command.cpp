#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "cli_errors.h"
#include "commands.h"
#include "connection.h"
#include "interrupt.h"
#include "progress_bar.h"

// Firmware updates of the scale and of its Ethernet module: a progress bar
// while a person watches, the outcome in words, and an exit status of 0 only
// when the update has ended well.
namespace zefocli {
namespace {

// What the update's thread reports, handed to the waiting command.
std::mutex statusMutex;  // guards finalStatus
std::condition_variable statusChanged;
int finalStatus = -1;
std::atomic<ProgressBar*> progressBar{nullptr};

void OnProgress(double fraction) {
  if (ProgressBar* bar = progressBar.load()) bar->Report(fraction);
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
    case kFirmwareStoppedEarly:
      return "the scale stopped the update before the last line";
    default:
      return "firmware update ended with an unknown status";
  }
}

}  // namespace

int UpdateFirmwareFromFile(CZEFOScaleInterface& scale, const CliOptions& options) {
  const auto& words = options.arguments;
  const bool module = !words.empty() && words[0] == "--module";
  if (words.size() != (module ? 2u : 1u)) throw UsageError("firmware wants FILE or --module FILE");
  if (module && options.kind != kEthernet) throw UsageError("firmware --module needs --eth HOST:PORT");
  const std::string& path = words.back();
  // The module update reopens the connection itself, as its service channel.
  std::optional<OpenConnection> connection;
  if (!module) connection.emplace(scale);
  {
    std::lock_guard lock(statusMutex);
    finalStatus = -1;
  }
  CatchInterrupts();
  ProgressBar bar(options.quiet, "lines");
  progressBar.store(&bar);
  if (!scale.UpdateFirmware(path.c_str(), true, module, OnProgress, OnStatus)) {
    progressBar.store(nullptr);
    throw FailedError("firmware update not started: " + LastError(scale));
  }
  int status;
  {
    // Every update ends with one status; a stop from here ends it too.
    std::unique_lock lock(statusMutex);
    bool stopping = false;
    while (!statusChanged.wait_for(lock, std::chrono::milliseconds(200), [] { return finalStatus >= 0; })) {
      if (Interrupted() && !stopping) {
        stopping = true;
        lock.unlock();
        // Both kinds of update end when the connection kind is set again.
        scale.SetConnectionKind(options.kind);
        lock.lock();
        continue;
      }
      lock.unlock();
      bar.Draw();
      lock.lock();
    }
    status = finalStatus;
  }
  progressBar.store(nullptr);
  // The scale's progress stops at its last line; a finished update fills the bar.
  bar.Finish(status == kFirmwareFinished);
  std::string outcome = StatusWords(status);
  if (status != kFirmwareFinished) {
    // The library's words name the line or block the update reached.
    const std::string reason = LastError(scale);
    if (!reason.empty()) outcome = "firmware update failed: " + reason;
  }
  std::printf("%s (status %d)\n", outcome.c_str(), status);
  if (Interrupted()) return kExitInterrupted;
  return status == kFirmwareFinished ? kExitSuccess : kExitFailed;
}

}  // namespace zefocli
