#ifndef ZEFO_TESTS_READ_JOURNAL_H
#define ZEFO_TESTS_READ_JOURNAL_H

#include <chrono>
#include <vector>

namespace zefo::testing {

// What the plain-function callbacks of one alibi read reported. There is
// one journal per process: the callbacks carry no context.
class ReadJournal {
 public:
  static void Clear();
  static void OnProgress(double fraction);
  static void OnStatus(int status);
  // The statuses once a final one (1 or 2) came, or as they stand at the
  // time-out.
  static std::vector<int> WaitForFinalStatus(std::chrono::seconds timeout);
  static std::vector<int> Statuses();
  static std::vector<double> Progress();
};

}  // namespace zefo::testing

#endif
