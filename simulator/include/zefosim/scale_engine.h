#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zefosim/device_state.h"
#include "zefosim/firmware_receiver.h"
#include "zefosim/line_splitter.h"
#include "zefosim/listing.h"
#include "zefosim/options.h"
#include "zefosim/output_queue.h"
#include "zefosim/wifi_responder.h"

namespace zefosim {

// One session with the scale: bytes in, timed bytes out, no I/O of its own.
// Each connection gets a fresh engine; what outlives a connection lives in the
// shared device state. Not thread-safe: one endpoint thread drives it.
class ScaleEngine {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Mode { scale, firmware, wifi };

  ScaleEngine(const Options& options, std::shared_ptr<const Listing> listing, std::shared_ptr<DeviceState> device);

  void receive(std::string_view bytes, Clock::time_point now);

  // When the next write is due; nothing when no reply waits.
  std::optional<Clock::time_point> nextDue() const { return output_.nextDue(); }
  // The next write due at `now`, if any.
  bool takeWrite(Clock::time_point now, std::string& write) { return output_.takeWrite(now, write); }

  Mode mode() const { return mode_; }

  // Tells the engine the rate the host has set for the link, for
  // Options::serialRate; the function answers 0 when it cannot tell.
  void setLineRate(std::function<int()> rate) { lineRate_ = std::move(rate); }

 private:
  enum class Stage { idle, records, finished, silent };

  void receiveInMode(std::string_view bytes, Clock::time_point now);
  int linkRate() const;
  bool hearsTheLink() const;
  // Keeps a step of a firmware upload, timed, for tests to check.
  void noteFirmwareStep(std::string_view text, bool heard, Clock::time_point now);
  void onScaleLine(const std::string& line, Clock::time_point now);
  void onFirmwareLine(std::string line, Clock::time_point now);
  void startListing(Clock::time_point now);
  void nextRecord(Clock::time_point now);
  void leaveToScaleMode();
  void reply(std::string text, Clock::time_point now);

  std::string deviceInformation() const;
  std::string shortReading() const;
  std::string readingLine() const;
  std::string wifiServerSetting() const;
  bool setWifiServer(std::string_view argument);

  Options options_;
  std::shared_ptr<const Listing> listing_;
  std::shared_ptr<DeviceState> device_;
  OutputQueue output_;
  LineSplitter splitter_;
  FirmwareReceiver firmware_;
  WifiResponder wifi_;
  std::function<int()> lineRate_;
  Mode mode_ = Mode::scale;

  Stage stage_ = Stage::idle;
  std::uint64_t sent_ = 0;  // record lines sent in this listing
  bool skipped_ = false;    // the one left-out answer of this listing happened
};

}  // namespace zefosim
