#ifndef ZEFO_TOOLS_CLI_PROGRESS_BAR_H
#define ZEFO_TOOLS_CLI_PROGRESS_BAR_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace zefocli {

// A progress bar on standard error with the rate and the time left, drawn
// only when standard error is a terminal and the user did not ask for
// quiet. The library's callbacks only store the fraction (Report, any
// thread); the waiting command draws it (Draw, its own thread) a few times
// a second, so the read never waits for the terminal.
class ProgressBar {
 public:
  // `items` is what is counted ("records", "lines"); `total` how many there
  // will be, 0 when not known yet.
  ProgressBar(bool quiet, std::string items);
  ~ProgressBar();

  bool Shown() const { return shown_; }
  void SetTotal(std::int64_t total) { total_.store(total); }
  void Report(double fraction) { fraction_.store(fraction); }
  void Draw();
  // Draws the last state and ends the line; the bar is full when `complete`.
  void Finish(bool complete);

 private:
  const bool shown_;
  const std::string items_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::atomic<double> fraction_{0};
  std::atomic<std::int64_t> total_{0};
  bool finished_ = false;
};

// True when standard error is a terminal (on Windows: a console that
// takes the bar's control sequences).
bool ErrorsGoToTerminal();

}  // namespace zefocli

#endif
