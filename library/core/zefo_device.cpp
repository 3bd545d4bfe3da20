#include "core/zefo_device.h"

#include <cstring>
#include <utility>

#include "core/firmware_image.h"
#include "core/firmware_update.h"
#include "core/pusty_interfejs.h"
#include "core/transport_factory.h"
#include "modules/tibbo_firmware.h"
#include "modules/wifi_module.h"
#include "transports/ethernet.h"
#include "transports/usb_device_list.h"

namespace zefo {

CZEFODevice::CZEFODevice() : transport_(std::make_unique<CPustyInterfejs>()) {}

CZEFODevice::~CZEFODevice() {
  EndModuleUpdate();
  StopListener();
  Disconnect();
  wifi_.reset();
  transport_.reset();
  ReleaseUsbDriver();
}

void CZEFODevice::Release() {
  // From a callback the object would end under the thread that runs it.
  if (OnCallbackThread()) return;
  delete this;
}

void CZEFODevice::SetConnectionKind(int kind) {
  // The listener and a module update use the transport that is about to
  // go; from a callback the thread that runs it cannot be stopped, so the
  // transport stays.
  if (OnCallbackThread()) return;
  EndModuleUpdate();
  StopListener();
  wifi_.reset();
  transport_.reset();
  // The USB driver is loaded only while the kind is USB; each switch to USB
  // finds the devices afresh.
  ReleaseUsbDriver();
  connectionKind_ = kind;
  if (kind == kUsbKind) {
    LoadUsbDriver();
    holdsUsbDriver_ = true;
  }
  transport_ = CreateTransport(kind);
}

bool CZEFODevice::SetParameter(const char* name, const char* value) {
  if (name == nullptr || value == nullptr || FirmwareUpdateRunning()) return false;
  return transport_->SetParameter(name, value);
}

const char* CZEFODevice::GetParameter(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "ConnectionKind") == 0) {
    switch (connectionKind_) {
      case kSerialKind:
        return "RS232";
      case kUsbKind:
        return "USB";
      case kEthernetKind:
        return "ETH";
      default:
        return nullptr;
    }
  }
  if (FirmwareUpdateRunning() && std::strcmp(name, "lasterror") != 0) return nullptr;
  return transport_->GetParameter(name);
}

bool CZEFODevice::Connect() {
  if (FirmwareUpdateRunning() || !transport_->Open()) return false;
  wifi_ = std::make_unique<WiFiModule>(*transport_);
  return true;
}

bool CZEFODevice::Disconnect() {
  if (FirmwareUpdateRunning()) return false;
  // A connection that dropped by itself is over as well: its stored WiFi
  // values (the password among them) go with it.
  if (!transport_->IsOpen()) {
    wifi_.reset();
    return true;
  }
  if (!transport_->Close()) return false;
  wifi_.reset();
  return true;
}

bool CZEFODevice::SendSJ(int timeoutMs) {
  return !FirmwareUpdateRunning() && transport_->Command("SJ\r\n", "MJ\r\n", WaitTime(timeoutMs));
}

bool CZEFODevice::UpdateFirmware(const char* path, bool startWithCommand, bool moduleFirmware,
                                 ProgressCallback progress, StatusCallback status) {
  if (FirmwareUpdateRunning()) {
    transport_->RememberError("a firmware update is running: wait for its status");
    return false;
  }
  if (path == nullptr) {
    transport_->RememberError("no firmware file given");
    return false;
  }
  // An update takes the transport from the listener, which cannot end
  // itself from its own callback.
  if (OnListenerThread()) return false;
  return moduleFirmware ? StartModuleFirmwareUpdate(path, progress, status)
                        : StartScaleFirmwareUpdate(path, startWithCommand, progress, status);
}

bool CZEFODevice::StartModuleFirmwareUpdate(const char* path, ProgressCallback progress, StatusCallback status) {
  // A callback of the last update may not replace the thread it runs on.
  if (moduleUpdate_ && moduleUpdate_->IsCurrentThread()) {
    transport_->RememberError("a module firmware update cannot start from the last one's callback");
    return false;
  }
  std::string failure;
  auto image = ReadModuleFirmware(path, failure);
  if (!image) {
    transport_->RememberError(failure);
    return false;
  }
  EndModuleUpdate();
  // The update reopens the transport: no listener may read it meanwhile.
  StopListener();
  // Only the Ethernet module has this update; on any other transport the
  // update ends with its failure without touching the connection.
  CInterfejs* ethernet = dynamic_cast<CEthernet*>(transport_.get());
  if (ethernet == nullptr) transport_->RememberError("the module firmware update needs the Ethernet connection");
  moduleUpdate_ = std::make_unique<WatekFirmTibbo>(std::move(*image), ethernet, progress, status);
  moduleUpdate_->Start();
  return true;
}

void CZEFODevice::EndModuleUpdate() {
  if (!moduleUpdate_) return;
  moduleUpdate_->Cancel();
  moduleUpdate_.reset();
}

bool CZEFODevice::FirmwareUpdateRunning() const {
  const bool scaleUpdate = firmwarePending_.load() && listener_ && listener_->Running();
  return scaleUpdate || (moduleUpdate_ && moduleUpdate_->Busy());
}

bool CZEFODevice::StopListener() {
  // A listener cannot wait for its own end.
  if (OnListenerThread()) return false;
  JoinListener();
  listener_.reset();
  resume_ = {};
  return true;
}

void CZEFODevice::JoinListener() {
  // The listener's handlers read listener_: it stays in place until the
  // thread has ended.
  if (!listener_) return;
  listener_->Terminate();
  listener_->WaitFor();
}

bool CZEFODevice::EndRunningCommand() {
  if (!listener_) return true;
  if (OnListenerThread()) return false;
  // A listener without time-out (a standing SI) comes back afterwards,
  // whether or not its last reading has already come.
  if (listener_->Timeout() == 0) resume_ = {true, listener_->State()};
  JoinListener();
  listener_.reset();
  return true;
}

void CZEFODevice::ReleaseUsbDriver() {
  if (!holdsUsbDriver_) return;
  holdsUsbDriver_ = false;
  UnloadUsbDriver();
}

bool CZEFODevice::OnListenerThread() const { return listener_ && listener_->IsListenerThread(); }

bool CZEFODevice::OnCallbackThread() const {
  return OnListenerThread() || (moduleUpdate_ && moduleUpdate_->IsCurrentThread());
}

void CZEFODevice::UseTransport(std::unique_ptr<CInterfejs> transport) {
  if (OnCallbackThread()) return;
  EndModuleUpdate();
  StopListener();
  wifi_.reset();
  transport_ = std::move(transport);
}

bool CZEFODevice::StartCommand(int state, const std::string& command, int timeoutMs) {
  if (!EndRunningCommand()) return false;
  const Resume resume = std::exchange(resume_, {});
  transport_->DiscardReceived();
  transport_->Send(command);
  listener_ = std::make_unique<WatcherThread>(*transport_, static_cast<ReplyHandler&>(*this), state, resume.pending,
                                              resume.state);
  listener_->SetTimeout(timeoutMs);
  listener_->Start();
  return true;
}

bool CZEFODevice::SendText(const std::string& text) { return transport_->Send(text); }

int CZEFODevice::CommandState() const { return listener_ ? listener_->State() : -1; }

void CZEFODevice::SetCommandState(int state) {
  if (listener_) listener_->SetState(state);
}

bool CZEFODevice::OnReplyLine(const std::string& line, int& remainingMs) {
  if (IsFirmwareState(CommandState())) return OnFirmwareLine(line, remainingMs);
  // No command of the device itself is running: any line ends it.
  return true;
}

void CZEFODevice::OnReplyTimeout(int& remainingMs) {
  const int state = CommandState();
  if (IsFirmwareState(state)) OnFirmwareTimeout(state, remainingMs);
}

void CZEFODevice::OnCommandAbandoned() {
  if (firmwarePending_.load()) FailFirmwareUpdate(kFirmwareFailed, "the update was ended at " + FirmwarePlace());
}

}  // namespace zefo
