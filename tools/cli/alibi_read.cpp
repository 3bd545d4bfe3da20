#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>

#include "cli_commands.h"

// The library reports through plain functions; they hand over here.
namespace zefocli {
namespace {

std::mutex statusMutex;  // guards finalStatus
std::condition_variable statusChanged;
int finalStatus = -1;

void OnProgress(double fraction) {
  static int lastPercent = -1;
  const int percent = static_cast<int>(fraction * 100);
  if (percent != lastPercent) {
    lastPercent = percent;
    std::fprintf(stderr, "\rreading %3d%%", percent);
  }
}

void OnStatus(int status) {
  if (status == kAlibiHeaderComplete) return;
  std::lock_guard lock(statusMutex);
  finalStatus = status;
  statusChanged.notify_all();
}

}  // namespace

int ReadAlibiMemory(CZEFOScaleInterface& scale) {
  scale.ReadAlibi(OnProgress, OnStatus);
  {
    std::unique_lock lock(statusMutex);
    statusChanged.wait(lock, [] { return finalStatus >= 0; });  // every read ends with one final status
  }
  std::fprintf(stderr, "\r");
  if (finalStatus != kAlibiListingComplete) {
    std::fprintf(stderr, "the scale did not deliver its alibi memory\n");
    return 1;
  }
  const DeviceInfo info = scale.GetDeviceInfo();
  std::fprintf(stderr, "type: %s, serial number: %d, production date: %s\n", info.type,
               static_cast<int>(info.serialNumber), info.productionDate);
  const std::int64_t count = scale.GetAlibiRecordCount();
  long unreadable = 0;
  // Oldest first, as the scale numbers them.
  for (std::int64_t index = count; index >= 1; --index) {
    try {
      const AlibiRecord r = scale.GetAlibiRecord(index);
      std::printf("%lld;%s;%s;%d;%s;%s;%.*f;%.*f;%.*f;%d;%d;%d\n", static_cast<long long>(r.recordNumber), r.date,
                  r.time, static_cast<int>(r.number), r.userId, r.productId, r.decimals, r.net, r.decimals, r.gross,
                  r.decimals, r.tare, static_cast<int>(r.unit), r.decimals, r.stable ? 1 : 0);
    } catch (const std::exception& error) {
      ++unreadable;
      std::fprintf(stderr, "record line %lld: %s\n", static_cast<long long>(index), error.what());
    }
  }
  std::fprintf(stderr, "%lld records, %ld unreadable\n", static_cast<long long>(count), unreadable);
  return unreadable == 0 ? 0 : 1;
}

}  // namespace zefocli
