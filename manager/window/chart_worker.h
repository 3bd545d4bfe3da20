// Gathers and thins the chart's points on a thread of its own, so that a
// million rows never hold the window. A job handed in while another waits
// replaces it: only the newest view of the data is worth drawing.
#ifndef ZEFO_MANAGER_CHART_WORKER_H
#define ZEFO_MANAGER_CHART_WORKER_H

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "chart_samples.h"

class RecordTable;

struct ChartJob {
  std::uint64_t generation = 0;
  // Read on the worker's thread: whoever changes the table calls Halt
  // first, so the table stays unchanged while a job reads it.
  const RecordTable* table = nullptr;
  ChartColumns columns;
  QString wantedUnit;
  // None: the whole range of the rows.
  std::optional<ChartRange> range;
  int pixelColumns = 0;
};

struct ChartResult {
  std::uint64_t generation = 0;
  ChartSamples samples;
};

class ChartWorker {
 public:
  // Called on the worker's thread with each finished job.
  using Deliver = std::function<void(ChartResult)>;

  explicit ChartWorker(Deliver deliver);
  // Stops the job in progress; a job still waiting is dropped.
  ~ChartWorker();
  ChartWorker(const ChartWorker&) = delete;
  ChartWorker& operator=(const ChartWorker&) = delete;

  void Submit(ChartJob job);
  // Drops the job waiting, stops the one in progress and returns once the
  // thread reads no table: true when a job was dropped or stopped (its
  // result may never come).
  bool Halt();

 private:
  void Run();

  const Deliver deliver_;
  std::mutex mutex_;  // guards pending_, busy_ and stopping_
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<ChartJob> pending_;
  bool busy_ = false;  // a job is being gathered
  bool stopping_ = false;
  // Asks the job in progress to give up; read by the thread between
  // slices of rows.
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

#endif
