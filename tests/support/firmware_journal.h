#ifndef ZEFO_TESTS_FIRMWARE_JOURNAL_H
#define ZEFO_TESTS_FIRMWARE_JOURNAL_H

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zefo::testing {

// What the plain-function callbacks of one firmware update reported, and
// on which threads. One journal per process: the callbacks carry no context.
class FirmwareJournal {
 public:
  static void Clear();
  static void OnProgress(double fraction);
  static void OnStatus(int status);
  // The statuses once the first came, or none at the time-out.
  static std::vector<int> WaitForStatus(std::chrono::seconds timeout);
  static std::vector<int> Statuses();
  static std::vector<double> Progress();
  // Every thread a callback ran on.
  static std::vector<std::thread::id> CallbackThreads();
};

// Writes `bytes` to a fresh file of this test process; returns its path.
std::string WriteTestFile(const std::string& name, const std::string& bytes);

}  // namespace zefo::testing

#endif
