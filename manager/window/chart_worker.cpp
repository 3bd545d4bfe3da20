#include "chart_worker.h"

#include <exception>
#include <utility>

ChartWorker::ChartWorker(Deliver deliver) : deliver_(std::move(deliver)), thread_([this] { Run(); }) {}

ChartWorker::~ChartWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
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

void ChartWorker::Run() {
  for (;;) {
    ChartJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
      if (stopping_) return;
      job = std::move(*pending_);
      pending_.reset();
    }
    try {
      ChartResult result{job.generation, job.from, job.to,
                         DecimateChart(job.samples->points, job.from, job.to, job.columns)};
      job.samples.reset();
      deliver_(std::move(result));
    } catch (const std::exception&) {
      // Out of memory for the points: the chart keeps what it shows, and
      // the next change tries again.
    }
  }
}
