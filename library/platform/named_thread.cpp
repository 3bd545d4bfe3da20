#include "platform/named_thread.h"

#include <cstdio>
#include <exception>

namespace zefo {

NamedThread::~NamedThread() {
  RequestStop();
  Join();
}

void NamedThread::Start(std::string name, std::function<void()> body) {
  Join();
  stopRequested_.store(false);
  running_.store(true);
  thread_ = std::thread([this, threadName = std::move(name), work = std::move(body)] {
    threadId_.store(std::this_thread::get_id());
    SetCurrentThreadName(threadName);
    try {
      work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "ZEFOScale: thread %s ended by an error: %s\n", threadName.c_str(), error.what());
    } catch (...) {
      std::fprintf(stderr, "ZEFOScale: thread %s ended by an unknown error\n", threadName.c_str());
    }
    running_.store(false);
  });
}

void NamedThread::Join() {
  if (!thread_.joinable() || IsCurrentThread()) return;
  thread_.join();
  // The system may give the id to a thread started later.
  threadId_.store({});
}

}  // namespace zefo
