#ifndef ZEFO_TESTS_MANAGER_RECORDS_FAKE_SCALE_H
#define ZEFO_TESTS_MANAGER_RECORDS_FAKE_SCALE_H

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "zefoscale.h"

// A scale interface that hands out prepared records, for code that only
// fetches records after a read. Index 1 is the first record "received".
// A record whose unit code is -1 cannot be read, like a stored line whose
// stability field is not a number.
class RecordsFakeScale final : public CZEFOScaleInterface {
 public:
  struct Record {
    std::int64_t number;
    std::string date;
    std::string time;
    std::string user;
    std::string product;
    float net;
    std::int16_t decimals;
    std::int32_t unit;
  };

  explicit RecordsFakeScale(std::vector<Record> records) : records_(std::move(records)) {}

  AlibiRecord GetAlibiRecord(std::int64_t index) override {
    if (index < 1 || static_cast<std::size_t>(index) > std::min(records_.size(), stored)) {
      throw std::out_of_range("no such record");
    }
    const Record& r = records_[static_cast<std::size_t>(index) - 1];
    if (r.unit == -1) throw std::invalid_argument("stability field is not a whole number");
    ++fetched;
    texts_ = r;  // the library's text holders are overwritten by every fetch
    return AlibiRecord{r.number, texts_.date.c_str(), texts_.time.c_str(), static_cast<std::int32_t>(r.number % 1000),
                       texts_.user.c_str(), texts_.product.c_str(), r.net, r.net * 2, r.net / 2, r.unit, r.decimals,
                       r.number % 2 == 0};
  }
  std::int64_t GetAlibiRecordCount() override { return static_cast<std::int64_t>(records_.size()); }

  DeviceInfo GetDeviceInfo() override { return {}; }
  bool ReadAlibi(ProgressCallback, StatusCallback) override { return false; }
  bool SetWiFiParameter(const char*, const char*) override { return false; }
  const char* GetWiFiParameter(const char*) override { return nullptr; }
  bool SendST(int) override { return false; }
  bool SendSZ(int) override { return false; }
  bool SendSS(int) override { return false; }
  bool SendSL(double, int) override { return false; }
  bool SendSH(double, int) override { return false; }
  DeviceInfo QuerySW9(int) override { return {}; }
  WeightReading QuerySx3(int) override { return {}; }
  bool StartSI(WeightCallback, int) override { return false; }
  void SetConnectionKind(int) override {}
  bool SetParameter(const char*, const char*) override { return false; }
  const char* GetParameter(const char*) override { return nullptr; }
  bool Connect() override { return false; }
  bool Disconnect() override { return true; }
  bool SendSJ(int) override { return false; }
  bool UpdateFirmware(const char*, bool, bool, ProgressCallback, StatusCallback) override { return false; }
  bool StopListener() override { return true; }
  void Release() override {}

  int fetched = 0;
  // Records stored so far, as during a read that still runs: the ones above
  // are not there yet.
  std::size_t stored = SIZE_MAX;

 private:
  std::vector<Record> records_;
  Record texts_;
};

#endif
