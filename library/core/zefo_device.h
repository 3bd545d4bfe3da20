#ifndef ZEFO_CORE_ZEFO_DEVICE_H
#define ZEFO_CORE_ZEFO_DEVICE_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/interfejs.h"
#include "core/reply_handler.h"
#include "core/watcher_thread.h"
#include "zefoscale.h"

namespace zefo {

class WatekFirmTibbo;
class WiFiModule;

// The connection half of the scale object: owns the transport chosen by the
// connection kind, the listener of the last asynchronous command and, while
// connected, the WiFi module configurator bound to that transport.
class CZEFODevice : public virtual CZEFODeviceInterface, protected ReplyHandler {
 public:
  CZEFODevice();
  CZEFODevice(const CZEFODevice&) = delete;
  CZEFODevice& operator=(const CZEFODevice&) = delete;
  virtual ~CZEFODevice();

  void Release() override;
  void SetConnectionKind(int kind) override;
  bool SetParameter(const char* name, const char* value) override;
  const char* GetParameter(const char* name) override;
  bool Connect() override;
  bool Disconnect() override;
  bool SendSJ(int timeoutMs) override;
  bool UpdateFirmware(const char* path, bool startWithCommand, bool moduleFirmware, ProgressCallback progress,
                      StatusCallback status) override;
  bool StopListener() override;

  // Puts a ready-made transport in place (tests, tools).
  void UseTransport(std::unique_ptr<CInterfejs> transport);
  CInterfejs& Transport() { return *transport_; }

 protected:
  // Sends the command and starts its listener in `state`. The listener is
  // in `state` before it can see any reply, and sees no byte that came
  // before the command. False on the listener thread.
  bool StartCommand(int state, const std::string& command, int timeoutMs);
  bool SendText(const std::string& text);
  int CommandState() const;
  void SetCommandState(int state);

  bool OnReplyLine(const std::string& line, int& remainingMs) override;
  void OnReplyTimeout(int& remainingMs) override;
  void OnCommandAbandoned() override;

  // The scale firmware update's steps, on the listener thread.
  virtual bool SendNextFirmwareLine();
  virtual bool ResendFirmwareLine();
  virtual bool FinishFirmwareUpdate(int status);

  // True while a firmware update owns the connection: operations that
  // would use it are refused.
  bool FirmwareUpdateRunning() const;

  // The WiFi module configurator; null while not connected.
  WiFiModule* WiFi() { return wifi_.get(); }

  // Ends the running command's listener and waits for it, remembering a
  // standing listener without time-out so the next command resumes it.
  // False, and nothing done, on the listener thread itself.
  bool EndRunningCommand();
  // True inside a handler or a callback of the running command.
  bool OnListenerThread() const;
  // True there and inside a callback of the module update.
  bool OnCallbackThread() const;

 private:
  struct Resume {
    bool pending = false;
    int state = 0;
  };

  void JoinListener();
  // Lets go of the USB driver if this object loaded it.
  void ReleaseUsbDriver();

  bool StartScaleFirmwareUpdate(const char* path, bool startWithCommand, ProgressCallback progress,
                                StatusCallback status);
  bool StartModuleFirmwareUpdate(const char* path, ProgressCallback progress, StatusCallback status);
  bool OnFirmwareLine(const std::string& line, int& remainingMs);
  void OnFirmwareTimeout(int state, int& remainingMs);
  bool FollowFirmwareReply(const std::string& line, int& remainingMs);
  void FollowFirmwareSilence(int state, int& remainingMs);
  // Switches to the update rate; ends the update with its reason when the
  // transport refuses.
  bool SwitchToUpdateRate();
  // "f3": the end, or a stop before the last line.
  bool StopFirmwareUpdate();
  // Ends the update with `status`, `reason` in "lasterror".
  bool FailFirmwareUpdate(int status, const std::string& reason);
  // "line K of N": the line the update reached.
  std::string FirmwarePlace() const;
  // Ends a module update that still runs (it reports) and joins its thread.
  void EndModuleUpdate();

  // The scale update's file lines and the index of the line sent last;
  // written before its listener starts, then used on that thread only.
  std::vector<std::string> firmwareLines_;
  int firmwareLineIndex_ = -1;
  ProgressCallback firmwareProgress_ = nullptr;
  StatusCallback firmwareStatus_ = nullptr;
  // Set while a scale update has not reported its status.
  std::atomic<bool> firmwarePending_{false};
  std::unique_ptr<WatcherThread> listener_;
  Resume resume_;
  int connectionKind_ = 1;
  // The driver and its device list are shared by every object of the
  // library: each lets go of what it took, and no more.
  bool holdsUsbDriver_ = false;
  std::unique_ptr<CInterfejs> transport_;
  // Declared after the transport it uses, so that it goes first.
  std::unique_ptr<WatekFirmTibbo> moduleUpdate_;
  // Bound to transport_: it goes before the transport does.
  std::unique_ptr<WiFiModule> wifi_;
};

}  // namespace zefo

#endif
