#ifndef ZEFO_CORE_ZEFO_SCALE_H
#define ZEFO_CORE_ZEFO_SCALE_H

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/record_lines.h"
#include "core/zefo_device.h"
#include "zefoscale.h"

namespace zefo {

// Command states of the listener.
enum CommandStateValue : int {
  kStateReading = 0,
  kStateAlibiType = 5,
  kStateAlibiSerial = 6,
  kStateAlibiProductionDate = 7,
  kStateAlibiCount = 8,
  kStateAlibiColumns = 9,
  kStateAlibiRecords = 10,
};

// The scale object: the scale interface on top of the device part.
//
// Data shared with the listener thread is handed over by order: the header
// values are complete when status 0 is reported, the record list when
// status 1 is reported. The record list and the information lines may be
// read while a read still fills them.
class CZEFOScale final : public CZEFOScaleInterface, public CZEFODevice {
 public:
  CZEFOScale();
  ~CZEFOScale() override;

  DeviceInfo GetDeviceInfo() override;
  bool ReadAlibi(ProgressCallback progress, StatusCallback status) override;
  AlibiRecord GetAlibiRecord(std::int64_t index) override;
  std::int64_t GetAlibiRecordCount() override;
  bool SetWiFiParameter(const char* name, const char* value) override;
  const char* GetWiFiParameter(const char* name) override;
  bool SendST(int timeoutMs) override;
  bool SendSZ(int timeoutMs) override;
  bool SendSS(int timeoutMs) override;
  bool SendSL(double value, int timeoutMs) override;
  bool SendSH(double value, int timeoutMs) override;
  DeviceInfo QuerySW9(int timeoutMs) override;
  WeightReading QuerySx3(int timeoutMs) override;
  bool StartSI(WeightCallback callback, int timeoutMs) override;

  virtual std::int32_t UnitCodeOf(const char* text);

 protected:
  bool OnReplyLine(const std::string& line, int& remainingMs) override;
  void OnReplyTimeout(int& remainingMs) override;
  void OnCommandAbandoned() override;

 private:
  static constexpr int kAlibiSilenceMs = 200;

  bool OnAlibiLine(int state, const std::string& line, int& remainingMs);
  bool OnAlibiRecordLine(const std::string& line);
  // True when the records stored are the ones the header announced: as
  // many, and none twice. Sorts the record numbers.
  bool ListingAddsUp();
  void OnAlibiTimeout(int state, int& remainingMs);
  // Ends the read with its one final status.
  void FinishAlibi(int status);
  bool OnReadingLine(const std::string& line);
  bool Acknowledged(const std::string& request, const std::string& reply, int timeoutMs);
  void SetInfoLine(std::size_t index, std::string text);

  ProgressCallback progress_ = nullptr;
  StatusCallback status_ = nullptr;
  WeightCallback weight_ = nullptr;
  bool retried_ = false;
  // Set while a read has not yet reported its final status.
  std::atomic<bool> alibiPending_{false};
  WeightReading lastReading_{};
  RecordLines records_;
  // The record numbers of the records stored, in order, until the read's
  // final status; listener thread only.
  std::vector<std::int64_t> recordNumbers_;
  std::atomic<std::int64_t> recordCount_{0};
  std::mutex recordTextMutex_;  // guards recordText_
  // Text holder of the last GetAlibiRecord: its line, holding date, time,
  // userId and productId each ended by a zero byte.
  std::string recordText_;
  mutable std::mutex infoMutex_;  // guards infoLines_ and infoTexts_
  // Information lines 1 to 7, written by a read and by QuerySW9.
  std::array<std::string, 7> infoLines_;
  // Text holders of the last GetDeviceInfo or QuerySW9.
  std::array<std::string, 7> infoTexts_;
};

}  // namespace zefo

#endif
