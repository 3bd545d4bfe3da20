// A scale library stand-in for the window's tests: port lists answered from
// a script, every hand-over logged, and a parameter that can be made to fail
// (set or asked for).
// Loaded by the window like the real library; the test reaches the same
// state through the exported Stub* functions.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "zefoscale.h"

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A read as the stand-in plays it: ReadAlibi reports the header at once
// and, when the listing completes, status 1 right after it.
struct ReadScript {
  bool scripted = false;  // otherwise Connect and ReadAlibi answer false
  std::string header;     // the column header line; empty: none came
  std::int64_t count = 0;
  std::int64_t failingRecord = 0;  // GetAlibiRecord of this index throws std::runtime_error
  bool completes = true;
};

struct Script {
  std::map<std::string, std::string> serialAnswers;  // asked under kind 0
  std::map<std::string, std::string> usbAnswers;     // asked under kind 1
  std::string failingParameter;
  std::string log;
  ReadScript read;
};

Script& TheScript() {
  static Script script;
  return script;
}

class StubScale final : public CZEFOScaleInterface {
 public:
  void SetConnectionKind(int kind) override {
    kind_ = kind;
    TheScript().log += "kind=" + std::to_string(kind) + "\n";
  }
  bool SetParameter(const char* name, const char* value) override {
    if (TheScript().failingParameter == name) throw std::runtime_error("scripted failure");
    TheScript().log += std::string(name) + "=" + value + "\n";
    return true;
  }
  const char* GetParameter(const char* name) override {
    if (TheScript().failingParameter == name) throw std::runtime_error("scripted failure");
    if (std::string(name) == "lasterror") return "scripted last error";
    const auto& answers = kind_ == 0 ? TheScript().serialAnswers : TheScript().usbAnswers;
    const auto found = answers.find(name);
    if (found == answers.end() || (kind_ != 0 && kind_ != 1)) return nullptr;
    answer_ = found->second;
    return answer_.c_str();
  }
  bool Connect() override { return TheScript().read.scripted; }
  bool Disconnect() override {
    TheScript().log += "Disconnect\n";
    return true;
  }
  bool SendSJ(int) override { return false; }
  bool UpdateFirmware(const char*, bool, bool, ProgressCallback, StatusCallback) override { return false; }
  bool StopListener() override { return true; }
  void Release() override { delete this; }

  DeviceInfo GetDeviceInfo() override {
    return {"ZS-STUB", 7, "2024-01-02", nullptr, TheScript().read.header.c_str(), 0, nullptr};
  }
  bool ReadAlibi(ProgressCallback, StatusCallback status) override {
    const ReadScript& read = TheScript().read;
    if (!read.scripted) return false;
    status(kAlibiHeaderComplete);
    if (read.completes) status(kAlibiListingComplete);
    return true;
  }
  AlibiRecord GetAlibiRecord(std::int64_t index) override {
    const ReadScript& read = TheScript().read;
    if (index < 1 || index > read.count) throw std::out_of_range("no record " + std::to_string(index));
    if (index == read.failingRecord) throw std::runtime_error("scripted record failure");
    AlibiRecord record{};
    record.recordNumber = index;
    record.date = "2024-06-28";
    record.time = "10:00:00";
    record.number = static_cast<std::int32_t>(index);
    record.userId = "U";
    record.productId = "P";
    record.net = static_cast<float>(index);
    record.unit = kUnitKg;
    record.stable = true;
    return record;
  }
  std::int64_t GetAlibiRecordCount() override { return TheScript().read.count; }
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

 private:
  int kind_ = 1;
  std::string answer_;
};

}  // namespace

STUB_EXPORT CZEFOScaleInterface* GetZEFOScaleInstance() { return std::make_unique<StubScale>().release(); }

// kind 0 or 1; a null answer removes the name, so it answers null.
STUB_EXPORT void StubSetAnswer(int kind, const char* name, const char* answer) {
  auto& answers = kind == 0 ? TheScript().serialAnswers : TheScript().usbAnswers;
  if (answer == nullptr) {
    answers.erase(name);
  } else {
    answers[name] = answer;
  }
}

STUB_EXPORT void StubFailParameter(const char* name) { TheScript().failingParameter = name; }

STUB_EXPORT const char* StubLog() { return TheScript().log.c_str(); }

STUB_EXPORT void StubScriptRead(const char* header, std::int64_t count, std::int64_t failingRecord, bool completes) {
  TheScript().read = {true, header, count, failingRecord, completes};
}

STUB_EXPORT void StubReset() { TheScript() = Script{}; }
