#ifndef ZEFO_CORE_ZEFO_DEVICE_H
#define ZEFO_CORE_ZEFO_DEVICE_H

#include <memory>
#include <string>

#include "core/interfejs.h"
#include "core/reply_handler.h"
#include "core/watcher_thread.h"
#include "zefoscale.h"

namespace zefo {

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
  // in `state` before it can see any reply.
  bool StartCommand(int state, const std::string& command, int timeoutMs);
  bool SendText(const std::string& text);
  int CommandState() const;
  void SetCommandState(int state);

  bool OnReplyLine(const std::string& line, int& remainingMs) override;
  void OnReplyTimeout(int& remainingMs) override;
  void OnCommandAbandoned() override {}

  // The WiFi module configurator; null while not connected.
  WiFiModule* WiFi() { return wifi_.get(); }

  // Ends the running command's listener and waits for it, remembering a
  // standing listener without time-out so the next command resumes it.
  void EndRunningCommand();

 private:
  struct Resume {
    bool pending = false;
    int state = 0;
  };

  void JoinListener();

  std::unique_ptr<WatcherThread> listener_;
  Resume resume_;
  int connectionKind_ = 1;
  std::unique_ptr<CInterfejs> transport_;
  // Bound to transport_: it goes before the transport does.
  std::unique_ptr<WiFiModule> wifi_;
};

}  // namespace zefo

#endif
