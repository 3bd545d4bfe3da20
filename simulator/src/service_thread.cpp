#include "service_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "system_error.h"

namespace zefosim {

ServiceThread::ServiceThread() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw systemError("endpoint", "wake-up pipe", errno);
  wakeRead_.reset(fds[0]);
  wakeWrite_.reset(fds[1]);
}

ServiceThread::~ServiceThread() { stop(); }

void ServiceThread::start(std::string name, std::function<void()> body) {
  thread_ = std::thread([name = std::move(name), body = std::move(body)] {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    try {
      body();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "zefoscale-sim: %s stopped: %s\n", name.c_str(), error.what());
    } catch (...) {
      std::fprintf(stderr, "zefoscale-sim: %s stopped\n", name.c_str());
    }
  });
}

void ServiceThread::stop() {
  stopping_.store(true);
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(wakeWrite_.get(), &byte, 1);
  if (thread_.joinable()) thread_.join();
}

bool ServiceThread::waitReadable(int fd, int timeoutMs, const std::string& label) const {
  pollfd fds[2] = {{wakeFd(), POLLIN, 0}, {fd, POLLIN, 0}};
  if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) throw systemError(label, "poll", errno);
  return (fds[1].revents & POLLIN) != 0;
}

}  // namespace zefosim
