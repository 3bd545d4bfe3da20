// Opens the scale's connection on a thread of its own, so that an address
// that does not answer leaves the window alive. The result comes back on the
// thread that owns this object, through Finished.
#ifndef ZEFO_MANAGER_CONNECT_ATTEMPT_H
#define ZEFO_MANAGER_CONNECT_ATTEMPT_H

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

#include "zefoscale.h"

class ConnectAttempt final : public QObject {
  Q_OBJECT

 public:
  // Starts Connect on the device. Until Finished, the device belongs to the
  // attempt: its owner calls nothing on it.
  explicit ConnectAttempt(CZEFODeviceInterface& device, QObject* parent = nullptr);
  // Waits for Connect to return: the library offers no way to break it off.
  ~ConnectAttempt() override;
  ConnectAttempt(const ConnectAttempt&) = delete;
  ConnectAttempt& operator=(const ConnectAttempt&) = delete;

  // True until Connect has returned.
  bool Running() const { return running_.load(); }

 signals:
  // connected: Connect's result; reason: the transport's "lasterror" (or
  // what Connect threw) when it failed, read at the moment of failure.
  void Finished(bool connected, const QString& reason);

 private:
  void Run(CZEFODeviceInterface& device);

  std::atomic<bool> running_{true};
  std::thread thread_;
};

#endif
