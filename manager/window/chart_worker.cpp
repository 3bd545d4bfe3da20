#include "chart_worker.h"

#include <exception>
#include <utility>

#include "record_table.h"

ChartWorker::ChartWorker(Deliver deliver) : deliver_(std::move(deliver)), thread_([this] { Run(); }) {}

ChartWorker::~ChartWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cancel_.store(true);
  wake_.notify_one();
  thread_.join();
}

void ChartWorker::Submit(ChartJob job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(job);
  }
  wake_.notify_one();
}

bool ChartWorker::Halt() {
  std::unique_lock<std::mutex> lock(mutex_);
  const bool cut = pending_.has_value() || busy_;
  pending_.reset();
  cancel_.store(true);
  idle_.wait(lock, [this] { return !busy_; });
  // The next job starts under the lock, after this.
  cancel_.store(false);
  return cut;
}

void ChartWorker::Run() {
  for (;;) {
    ChartJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
      if (stopping_) return;
      job = std::move(*pending_);
      pending_.reset();
      busy_ = true;
    }
    try {
      std::optional<ChartSamples> samples =
          ThinnedChartSamples(*job.table, job.columns, job.wantedUnit, job.range, job.pixelColumns, cancel_);
      if (samples) deliver_({job.generation, std::move(*samples)});
    } catch (const std::exception&) {
      // Out of memory for the points: the chart keeps what it shows, and
      // the next change tries again.
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}
