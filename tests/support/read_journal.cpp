#include "read_journal.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace zefo::testing {
namespace {

std::mutex journalMutex;  // guards statuses and progress
std::condition_variable journalChanged;
std::vector<int> statuses;
std::vector<double> progress;

bool IsFinal(int status) { return status == 1 || status == 2; }

}  // namespace

void ReadJournal::Clear() {
  std::lock_guard lock(journalMutex);
  statuses.clear();
  progress.clear();
}

void ReadJournal::OnProgress(double fraction) {
  std::lock_guard lock(journalMutex);
  progress.push_back(fraction);
}

void ReadJournal::OnStatus(int status) {
  {
    std::lock_guard lock(journalMutex);
    statuses.push_back(status);
  }
  journalChanged.notify_all();
}

std::vector<int> ReadJournal::WaitForFinalStatus(std::chrono::seconds timeout) {
  std::unique_lock lock(journalMutex);
  journalChanged.wait_for(lock, timeout, [] { return std::any_of(statuses.begin(), statuses.end(), IsFinal); });
  return statuses;
}

std::vector<int> ReadJournal::Statuses() {
  std::lock_guard lock(journalMutex);
  return statuses;
}

std::vector<double> ReadJournal::Progress() {
  std::lock_guard lock(journalMutex);
  return progress;
}

}  // namespace zefo::testing
