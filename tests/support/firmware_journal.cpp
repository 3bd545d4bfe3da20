#include "firmware_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace zefo::testing {
namespace {

std::mutex journalMutex;  // guards statuses, progress and threads
std::condition_variable journalChanged;
std::vector<int> statuses;
std::vector<double> progress;
std::vector<std::thread::id> threads;

void NoteThread() {
  const auto self = std::this_thread::get_id();
  if (std::find(threads.begin(), threads.end(), self) == threads.end()) threads.push_back(self);
}

}  // namespace

void FirmwareJournal::Clear() {
  std::lock_guard lock(journalMutex);
  statuses.clear();
  progress.clear();
  threads.clear();
}

void FirmwareJournal::OnProgress(double fraction) {
  std::lock_guard lock(journalMutex);
  progress.push_back(fraction);
  NoteThread();
}

void FirmwareJournal::OnStatus(int status) {
  {
    std::lock_guard lock(journalMutex);
    statuses.push_back(status);
    NoteThread();
  }
  journalChanged.notify_all();
}

std::vector<int> FirmwareJournal::WaitForStatus(std::chrono::seconds timeout) {
  std::unique_lock lock(journalMutex);
  journalChanged.wait_for(lock, timeout, [] { return !statuses.empty(); });
  return statuses;
}

std::vector<int> FirmwareJournal::Statuses() {
  std::lock_guard lock(journalMutex);
  return statuses;
}

std::vector<double> FirmwareJournal::Progress() {
  std::lock_guard lock(journalMutex);
  return progress;
}

std::vector<std::thread::id> FirmwareJournal::CallbackThreads() {
  std::lock_guard lock(journalMutex);
  return threads;
}

namespace {

// Removes the files the test process wrote when it ends: some are megabytes.
class WrittenFiles {
 public:
  void Add(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.push_back(path);
  }
  ~WrittenFiles() {
    for (const auto& path : paths_) std::remove(path.c_str());
  }

 private:
  std::mutex mutex_;  // guards paths_
  std::vector<std::string> paths_;
};

WrittenFiles writtenFiles;

}  // namespace

std::string WriteTestFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + "zefo-" + std::to_string(::getpid()) + "-" + name;
  writtenFiles.Add(path);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace zefo::testing
