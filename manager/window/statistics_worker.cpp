#include "statistics_worker.h"

#include <QTimer>
#include <chrono>
#include <utility>

#include "record_table.h"

namespace {

// About a frame: a result never waits for longer than the eye notices.
constexpr std::chrono::milliseconds kCollectInterval{16};

}  // namespace

StatisticsWorker::StatisticsWorker(QObject* parent) : QObject(parent), collector_(new QTimer(this)) {
  collector_->setInterval(kCollectInterval);
  connect(collector_, &QTimer::timeout, this, &StatisticsWorker::Collect);
}

StatisticsWorker::~StatisticsWorker() { Halt(); }

std::uint64_t StatisticsWorker::Start(const RecordTable& table, StatisticsColumns columns) {
  Halt();
  stop_.store(false);
  done_.store(false);
  result_.reset();
  const std::uint64_t computation = ++computations_;
  thread_ = std::thread([this, &table, columns] {
    try {
      result_ = ComputeRecordStatistics(table, columns, stop_);
    } catch (...) {
      // Out of memory for the groups: no figures rather than wrong ones;
      // the panel waits for the next computation.
      result_.reset();
    }
    done_.store(true);
  });
  collector_->start();
  return computation;
}

void StatisticsWorker::Collect() {
  if (!done_.load()) return;
  collector_->stop();
  thread_.join();
  std::optional<RecordStatistics> result = std::move(result_);
  result_.reset();
  if (result) emit Finished(computations_, *result);
}

bool StatisticsWorker::Halt() {
  collector_->stop();
  if (!thread_.joinable()) return false;
  stop_.store(true);
  thread_.join();
  // A result not collected yet goes with its computation.
  result_.reset();
  return true;
}
