// Thins the chart's points on a thread of its own, so that a million rows
// never hold the window. A job handed in while another waits replaces it:
// only the newest view of the data is worth drawing.
#ifndef ZEFO_MANAGER_CHART_WORKER_H
#define ZEFO_MANAGER_CHART_WORKER_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "chart_samples.h"

struct ChartJob {
  std::uint64_t generation = 0;
  // Shared with the window, which keeps it for zooming; never changed.
  std::shared_ptr<const ChartSamples> samples;
  std::int64_t from = 0;
  std::int64_t to = 0;
  int columns = 0;
};

struct ChartResult {
  std::uint64_t generation = 0;
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::vector<ChartPoint> points;
};

class ChartWorker {
 public:
  // Called on the worker's thread with each finished job.
  using Deliver = std::function<void(ChartResult)>;

  explicit ChartWorker(Deliver deliver);
  // Waits for the job in progress; a job still waiting is dropped.
  ~ChartWorker();
  ChartWorker(const ChartWorker&) = delete;
  ChartWorker& operator=(const ChartWorker&) = delete;

  void Submit(ChartJob job);

 private:
  void Run();

  const Deliver deliver_;
  std::mutex mutex_;  // guards pending_ and stopping_
  std::condition_variable wake_;
  std::optional<ChartJob> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

#endif
