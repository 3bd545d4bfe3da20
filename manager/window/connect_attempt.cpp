#include "connect_attempt.h"

#include <exception>

#include "scale_library.h"

ConnectAttempt::ConnectAttempt(CZEFODeviceInterface& device, QObject* parent)
    : QObject(parent), thread_([this, &device] { Run(device); }) {}

ConnectAttempt::~ConnectAttempt() {
  if (thread_.joinable()) thread_.join();
}

void ConnectAttempt::Run(CZEFODeviceInterface& device) {
  bool connected = false;
  QString reason;
  try {
    connected = device.Connect();
    if (!connected) reason = FromLibrary(device.GetParameter("lasterror"));
  } catch (const std::exception& error) {
    reason = QString::fromLocal8Bit(error.what());
  } catch (...) {
    reason = QStringLiteral("the connection failed for an unknown reason");
  }
  running_.store(false);
  // While this object is being destroyed its destructor waits for this
  // thread; Qt then drops the queued call.
  QMetaObject::invokeMethod(
      this, [this, connected, reason] { emit Finished(connected, reason); }, Qt::QueuedConnection);
}
