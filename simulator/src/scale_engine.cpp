#include "zefosim/scale_engine.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zefosim {
namespace {

constexpr std::string_view kUnknown = "ES\r\n";
constexpr int kRelayRate = 115200;
constexpr int kUpdateRate = 115200;

bool isNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::string fixed(double value, int decimals, int width) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  return text;
}

}  // namespace

ScaleEngine::ScaleEngine(const Options& options, std::shared_ptr<const Listing> listing,
                         std::shared_ptr<DeviceState> device)
    : options_(options),
      listing_(std::move(listing)),
      device_(std::move(device)),
      output_(Pacing{options.replyDelayMs, options.baud, options.faults.trickle, options.faults.trickleGapMs,
                     options.faults.randomChunks, options.faults.splitGapMs, options.seed}),
      firmware_(options.faults, *device_),
      wifi_(options.wifi, *device_) {}

void ScaleEngine::receive(std::string_view bytes, Clock::time_point now) {
  // ESC ends the relay to the WiFi module (and a firmware upload) at once,
  // wherever it stands in the stream.
  while (!bytes.empty()) {
    const auto escape = bytes.find('\x1b');
    receiveInMode(bytes.substr(0, escape), now);
    if (escape == std::string_view::npos) return;
    leaveToScaleMode();
    bytes.remove_prefix(escape + 1);
  }
}

int ScaleEngine::linkRate() const { return lineRate_ ? lineRate_() : 0; }

bool ScaleEngine::hearsTheLink() const {
  const int rate = linkRate();
  if (rate == 0) return true;
  // The loader listens at the update rate only.
  if (mode_ == Mode::firmware) return rate == kUpdateRate;
  if (options_.serialRate == 0) return true;
  return rate == (mode_ == Mode::wifi ? kRelayRate : options_.serialRate);
}

void ScaleEngine::noteFirmwareStep(std::string_view text, bool heard, Clock::time_point now) {
  device_->addFirmwareEvent({now, linkRate(), heard, std::string(text)});
}

void ScaleEngine::receiveInMode(std::string_view bytes, Clock::time_point now) {
  // Bytes at a rate the listening side does not use arrive as noise. (ESC
  // is taken whatever the rate: the host switches the rate back right after
  // it, and this stand-in may read it only after that switch.)
  if (!hearsTheLink()) {
    if (mode_ == Mode::firmware) noteFirmwareStep(bytes, false, now);
    return;
  }
  std::string line;
  bool overlong = false;
  while (!bytes.empty()) {
    if (mode_ == Mode::wifi) {
      reply(wifi_.receive(bytes), now);
      return;
    }
    if (!splitter_.next(bytes, line, overlong)) return;
    if (overlong) {
      reply(std::string(kUnknown), now);
    } else if (mode_ == Mode::firmware) {
      noteFirmwareStep(line, true, now);
      onFirmwareLine(std::move(line), now);
    } else {
      onScaleLine(line, now);
    }
  }
}

void ScaleEngine::leaveToScaleMode() {
  splitter_.clear();
  wifi_.reset();
  mode_ = Mode::scale;
}

void ScaleEngine::reply(std::string text, Clock::time_point now) {
  if (!options_.faults.neverAnswer) output_.push(std::move(text), now);
}

void ScaleEngine::onScaleLine(const std::string& line, Clock::time_point now) {
  if (line.empty()) return;
  if (line == "Salibinext") {
    nextRecord(now);
    return;
  }
  if (line == "ST") {
    reply("MT\r\n", now);
  } else if (line == "SZ") {
    reply("MZ\r\n", now);
  } else if (line == "SS") {
    reply("MS\r\n", now);
  } else if (line == "SJ") {
    reply("MJ\r\n", now);
  } else if ((line[0] == 'S' && line.size() > 2 && (line[1] == 'L' || line[1] == 'H')) &&
             isNumber(std::string_view(line).substr(2))) {
    reply(std::string("M") + line[1] + "\r\n", now);
  } else if (line == "SW9") {
    reply(deviceInformation(), now);
  } else if (line == "Sx3") {
    reply(shortReading(), now);
  } else if (line == "SI") {
    reply(readingLine(), now);
  } else if (line == "Salibiprn") {
    startListing(now);
  } else if (line == "Sfirmwupd") {
    noteFirmwareStep(line, true, now);
    firmware_.start();
    mode_ = Mode::firmware;
    if (!options_.faults.silentFirmwareStart) reply("Mfirmwupd\r\n", now);
  } else if (line == "Swificfg" && !options_.faults.refuseWifiConfig) {
    mode_ = Mode::wifi;
    reply("Mwificfg\r\n", now);
  } else if (line == "Swifisrv=?") {
    reply(wifiServerSetting(), now);
  } else if (line.starts_with("Swifisrv=") && setWifiServer(std::string_view(line).substr(9))) {
    reply("Mwifisrv\r\n", now);
  } else {
    reply(std::string(kUnknown), now);
  }
}

void ScaleEngine::onFirmwareLine(std::string line, Clock::time_point now) {
  // The host repeats the command when it missed the acknowledgement.
  if (line == "Sfirmwupd") {
    if (!options_.faults.silentFirmwareStart) reply("Mfirmwupd\r\n", now);
    return;
  }
  bool finished = false;
  reply(firmware_.onLine(std::move(line), finished), now);
  if (finished) mode_ = Mode::scale;
}

void ScaleEngine::startListing(Clock::time_point now) {
  sent_ = 0;
  skipped_ = false;
  const int silentAt = options_.faults.silentAtHeaderLine;
  const bool cutShort = silentAt >= 1 && silentAt <= Listing::kHeaderLines;
  const int lines = cutShort ? silentAt - 1 : Listing::kHeaderLines;
  std::string header;
  for (int i = 1; i <= lines; ++i) header += listing_->headerLine(i);
  if (options_.faults.burst && !cutShort) {
    sent_ = listing_->count();
    reply(header + listing_->burst(), now);
    stage_ = Stage::finished;
    return;
  }
  reply(std::move(header), now);
  stage_ = cutShort ? Stage::silent : Stage::records;
}

void ScaleEngine::nextRecord(Clock::time_point now) {
  switch (stage_) {
    case Stage::idle:
      reply(std::string(kUnknown), now);
      return;
    case Stage::silent:
      return;
    case Stage::finished:
      reply(std::string(Listing::kEndLine), now);
      return;
    case Stage::records:
      break;
  }
  const auto& faults = options_.faults;
  if (sent_ == listing_->count()) {
    stage_ = Stage::finished;
    reply(std::string(Listing::kEndLine), now);
    return;
  }
  if (faults.stopAfterRecord != 0 && sent_ >= faults.stopAfterRecord) {
    stage_ = Stage::silent;
    return;
  }
  const auto position = sent_ + 1;
  if (position == faults.skipAnswerAtRecord && !skipped_) {
    skipped_ = true;
    return;
  }
  const bool late = position == faults.lateAtRecord;
  reply(listing_->lineBefore(position) + listing_->recordLine(position),
        late ? now + std::chrono::milliseconds(faults.lateMs) : now);
  sent_ = position;
}

std::string ScaleEngine::deviceInformation() const {
  const auto& id = options_.identity;
  std::string text;
  for (const auto* line :
       {&id.type, &id.serialNumber, &id.productionDate, &id.info4, &id.info5, &id.info6, &id.info7}) {
    text += *line + "\r\n";
  }
  return text;
}

// "H", the value right-aligned in 8 characters, a blank, the unit and "S" when
// stable: 16 bytes at most with the line end, and the number ends before the
// last two characters whatever the unit's length.
std::string ScaleEngine::shortReading() const {
  const auto& r = options_.reading;
  return "H" + fixed(r.value, r.decimals, 8) + " " + r.unit + (r.stable ? "S" : "") + "\r\n";
}

// Column 1 the sign, 2 to 10 the magnitude right-aligned, 11 a blank, 12 and 13
// the unit.
std::string ScaleEngine::readingLine() const {
  const auto& r = options_.reading;
  std::string unit = r.unit;
  if (unit.size() < 2) unit.append(2 - unit.size(), ' ');
  return std::string(r.value < 0 ? "-" : " ") + fixed(std::fabs(r.value), r.decimals, 9) + " " + unit + "\r\n";
}

std::string ScaleEngine::wifiServerSetting() const {
  const auto wifi = device_->wifi();
  return wifi.serverOn ? "Mwifisrv=1," + std::to_string(wifi.serverPort) + "\r\n" : "Mwifisrv=0\r\n";
}

bool ScaleEngine::setWifiServer(std::string_view argument) {
  if (argument == "0") {
    device_->updateWifi([](WifiStatus& wifi) { wifi.serverOn = false; });
    return true;
  }
  if (!argument.starts_with("1,")) return false;
  argument.remove_prefix(2);
  int port = 0;
  const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), port);
  if (error != std::errc() || end != argument.data() + argument.size() || port < 1 || port > 65535) return false;
  device_->updateWifi([port](WifiStatus& wifi) {
    wifi.serverOn = true;
    wifi.serverPort = port;
  });
  return true;
}

}  // namespace zefosim
