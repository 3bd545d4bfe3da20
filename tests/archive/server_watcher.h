#ifndef ZEFO_TESTS_ARCHIVE_SERVER_WATCHER_H
#define ZEFO_TESTS_ARCHIVE_SERVER_WATCHER_H

#include <sys/types.h>

#include <QString>
#include <QStringList>

// Cleans up after a test server even when the test program is killed from
// outside (SIGKILL): a small shell of its own process group waits on a pipe
// whose writing end only this program holds. When that end closes, because
// the program ends in any way, the shell runs the stop command and removes
// the folder. The destructor closes the pipe and waits for the shell.
class ServerWatcher {
 public:
  // Throws std::runtime_error when the shell cannot be started.
  ServerWatcher(const QString& folder, const QStringList& stopCommand);
  ~ServerWatcher();
  ServerWatcher(const ServerWatcher&) = delete;
  ServerWatcher& operator=(const ServerWatcher&) = delete;

 private:
  int pipeWriteEnd_ = -1;
  pid_t shell_ = -1;
};

#endif
