// Public face of the ZEFOScale library: the two abstract interfaces, the
// structures passed by value and the callback types. The manager includes
// this same header; slot order and field order are part of the contract.
//
// Thread-safety: every interface operation is meant for one caller thread.
// Callbacks run on the library's listener thread; a callback may call
// GetDeviceInfo, GetAlibiRecordCount, GetAlibiRecord and Disconnect. The
// listener cannot end or replace itself: from a callback ReadAlibi, StartSI,
// UpdateFirmware, StopListener and the WiFi calls answer false (or null) and
// do nothing, and SetConnectionKind and Release do nothing.
// While a read runs, GetDeviceInfo, GetAlibiRecordCount and GetAlibiRecord
// may also be called from one other thread (a window showing records as they
// arrive): they see the records stored so far.
// Every const char* handed out points into a text holder owned by the
// library; it stays valid until that holder is written again: copy it.
// A negative time-out means no wait.
//
// Firmware updates: UpdateFirmware returns at once and the update runs on
// the listener (the scale's firmware) or on a thread of its own, "WFT" (the
// Ethernet module's). Each update reports exactly one FirmwareStatus. Until
// then the device belongs to the update: every operation that would use the
// connection (SetParameter, GetParameter other than "ConnectionKind" and
// "lasterror", Connect, Disconnect, the commands and queries, ReadAlibi,
// StartSI, another UpdateFirmware) answers false, null or an invalid value
// and changes nothing. StopListener ends a scale update, SetConnectionKind
// and Release end either kind; the update then reports kFirmwareFailed
// before they return. From an update's callbacks SetConnectionKind and
// Release do nothing, and UpdateFirmware answers false.
// The image is checked before anything is sent; a file that cannot be
// right makes UpdateFirmware answer false with the reason in "lasterror":
// not a regular file (a FIFO, a device, a folder), empty, or too large
// (the scale's text 4 MiB, the module's 65535 blocks of 128 bytes); for the
// scale, a line with a NUL or another control character, a line over 1024
// characters, only blank lines, and, when every line is an Intel HEX
// record, a record with a wrong length or checksum or no end record last.
// The scale's update also needs an open connection. Every status but
// kFirmwareFinished leaves its reason in "lasterror", naming the line or
// block the update reached.
#ifndef ZEFOSCALE_H
#define ZEFOSCALE_H

#include <cstdint>

struct DeviceInfo {
  const char* type;
  std::int32_t serialNumber;
  const char* productionDate;
  const char* info4;
  const char* info5;
  std::int32_t info6;
  const char* info7;
};

struct WeightReading {
  bool valid;
  bool inLimits;
  std::int32_t stable;
  double value;
  std::int32_t unit;
  std::int32_t reserved;
};

struct AlibiRecord {
  std::int64_t recordNumber;
  const char* date;
  const char* time;
  std::int32_t number;
  const char* userId;
  const char* productId;
  float net;
  float gross;
  float tare;
  std::int32_t unit;
  std::int16_t decimals;
  bool stable;
};

using ProgressCallback = void (*)(double fraction);
using StatusCallback = void (*)(int status);
using WeightCallback = void (*)(WeightReading reading);

// Status codes of an alibi read. Status 1 means every record the header
// announced arrived, none twice. Status 2 ends a read that failed: no
// answer, a reply that is no listing, or records that do not add up to the
// count announced; the records stored until then stay readable with
// GetAlibiRecord from 1 up to the first index that throws std::out_of_range.
enum AlibiStatus : int {
  kAlibiHeaderComplete = 0,
  kAlibiListingComplete = 1,
  kAlibiFailed = 2,
};

// Status codes of a firmware update, the scale's or the Ethernet module's.
enum FirmwareStatus : int {
  kFirmwareFinished = 2,       // the update has ended
  kFirmwareLineRefused = 3,    // the scale refused a line twice
  kFirmwareNoAnswer = 4,       // the scale stayed silent after a line sent twice
  kFirmwareFailed = 5,         // no file, a wrong answer, a refused rate, or ended from outside
  kModuleNotInLoader = 6,      // the module did not switch to its loader
  kModuleLoginRefused = 7,     // the module refused the login
  kModuleEndRefused = 8,       // the module refused the end of the upload
  kModuleUploadRefused = 9,    // the module refused to start the upload
  kFirmwareStoppedEarly = 11,  // the scale answered "f3" before the last line
  kModuleBlockRefused = 12,    // the module refused a block
};

// Unit codes.
enum UnitCode : std::int32_t {
  kUnitNone = 0,
  kUnitCt = 1,
  kUnitMg = 2,
  kUnitG = 3,
  kUnitKg = 4,
  kUnitLb = 5,
  kUnitOz = 6,
  kUnitOzt = 7,
  kUnitGr = 8,
  kUnitDwt = 9,
  kUnitN = 14,
};

class CZEFODeviceInterface {
 public:
  virtual void SetConnectionKind(int kind) = 0;
  virtual bool SetParameter(const char* name, const char* value) = 0;
  virtual const char* GetParameter(const char* name) = 0;
  virtual bool Connect() = 0;
  virtual bool Disconnect() = 0;
  virtual bool SendSJ(int timeoutMs) = 0;
  virtual bool UpdateFirmware(const char* path, bool startWithCommand, bool moduleFirmware, ProgressCallback progress,
                              StatusCallback status) = 0;
  virtual bool StopListener() = 0;
  virtual void Release() = 0;

 protected:
  // Objects end through Release (or the scale interface's destructor).
  ~CZEFODeviceInterface() = default;
};

class CZEFOScaleInterface : public virtual CZEFODeviceInterface {
 public:
  virtual DeviceInfo GetDeviceInfo() = 0;
  virtual bool ReadAlibi(ProgressCallback progress, StatusCallback status) = 0;
  virtual AlibiRecord GetAlibiRecord(std::int64_t index) = 0;
  virtual std::int64_t GetAlibiRecordCount() = 0;
  virtual bool SetWiFiParameter(const char* name, const char* value) = 0;
  virtual const char* GetWiFiParameter(const char* name) = 0;
  virtual bool SendST(int timeoutMs) = 0;
  virtual bool SendSZ(int timeoutMs) = 0;
  virtual bool SendSS(int timeoutMs) = 0;
  virtual bool SendSL(double value, int timeoutMs) = 0;
  virtual bool SendSH(double value, int timeoutMs) = 0;
  virtual DeviceInfo QuerySW9(int timeoutMs) = 0;
  virtual WeightReading QuerySx3(int timeoutMs) = 0;
  virtual bool StartSI(WeightCallback callback, int timeoutMs) = 0;
  virtual ~CZEFOScaleInterface() = default;
};

// The library's export list names the entry on Windows.
#if defined(_WIN32)
#define ZEFOSCALE_EXPORT
#else
#define ZEFOSCALE_EXPORT __attribute__((visibility("default")))
#endif

// The one exported entry: a new, independent scale object on every call.
extern "C" ZEFOSCALE_EXPORT CZEFOScaleInterface* GetZEFOScaleInstance();

// The export's type, for callers that resolve it by name at run time.
using GetZEFOScaleInstanceFunction = CZEFOScaleInterface* (*)();

#endif
