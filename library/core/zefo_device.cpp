#include "core/zefo_device.h"

#include <cstring>
#include <utility>

#include "core/pusty_interfejs.h"
#include "core/transport_factory.h"
#include "transports/usb_device_list.h"

namespace zefo {

CZEFODevice::CZEFODevice() : transport_(std::make_unique<CPustyInterfejs>()) {}

CZEFODevice::~CZEFODevice() {
  StopListener();
  Disconnect();
  transport_.reset();
  if (connectionKind_ == kUsbKind) UnloadUsbDriver();
}

void CZEFODevice::Release() { delete this; }

void CZEFODevice::SetConnectionKind(int kind) {
  // The listener reads the transport that is about to go.
  StopListener();
  transport_.reset();
  // The USB driver is loaded only while the kind is USB; each switch to USB
  // finds the devices afresh.
  if (connectionKind_ == kUsbKind) UnloadUsbDriver();
  connectionKind_ = kind;
  if (kind == kUsbKind) LoadUsbDriver();
  transport_ = CreateTransport(kind);
}

bool CZEFODevice::SetParameter(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  return transport_->SetParameter(name, value);
}

const char* CZEFODevice::GetParameter(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "ConnectionKind") == 0) {
    switch (connectionKind_) {
      case kSerialKind: return "RS232";
      case kUsbKind: return "USB";
      case kEthernetKind: return "ETH";
      default: return nullptr;
    }
  }
  return transport_->GetParameter(name);
}

bool CZEFODevice::Connect() { return transport_->Open(); }

bool CZEFODevice::Disconnect() {
  if (!transport_->IsOpen()) return true;
  return transport_->Close();
}

bool CZEFODevice::SendSJ(int timeoutMs) {
  return transport_->Command("SJ\r\n", "MJ\r\n", static_cast<unsigned>(timeoutMs));
}

bool CZEFODevice::UpdateFirmware(const char*, bool, bool, ProgressCallback, StatusCallback) {
  // Firmware updates are not part of this build yet.
  return false;
}

bool CZEFODevice::StopListener() {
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

void CZEFODevice::EndRunningCommand() {
  if (!listener_) return;
  // A listener without time-out (a standing SI) comes back afterwards.
  if (listener_->Timeout() == 0 && listener_->Running()) resume_ = {true, listener_->State()};
  JoinListener();
  listener_.reset();
}

void CZEFODevice::UseTransport(std::unique_ptr<CInterfejs> transport) {
  StopListener();
  transport_ = std::move(transport);
}

bool CZEFODevice::StartCommand(int state, const std::string& command, int timeoutMs) {
  EndRunningCommand();
  const Resume resume = std::exchange(resume_, {});
  transport_->Send(command);
  listener_ = std::make_unique<WatcherThread>(*transport_, static_cast<ReplyHandler&>(*this), state, resume.pending, resume.state);
  listener_->SetTimeout(timeoutMs);
  listener_->Start();
  return true;
}

bool CZEFODevice::SendText(const std::string& text) { return transport_->Send(text); }

int CZEFODevice::CommandState() const { return listener_ ? listener_->State() : -1; }

void CZEFODevice::SetCommandState(int state) {
  if (listener_) listener_->SetState(state);
}

bool CZEFODevice::OnReplyLine(const std::string&, int&) {
  // No command of the device itself is running: any line ends it.
  return true;
}

void CZEFODevice::OnReplyTimeout(int&) {}

}  // namespace zefo
