#include "statistics_worker.h"

#include <optional>
#include <utility>

#include "record_table.h"

StatisticsWorker::StatisticsWorker(QObject* parent) : QObject(parent) {
  qRegisterMetaType<RecordStatistics>("RecordStatistics");
}

StatisticsWorker::~StatisticsWorker() { Halt(); }

std::uint64_t StatisticsWorker::Start(const RecordTable& table, StatisticsColumns columns) {
  Halt();
  stop_.store(false);
  posted_.store(false);
  const std::uint64_t computation = ++computations_;
  thread_ = std::thread([this, &table, columns, computation] {
    std::optional<RecordStatistics> statistics;
    try {
      statistics = ComputeRecordStatistics(table, columns, stop_);
    } catch (...) {
      // Out of memory for the groups: the panel keeps waiting for a newer
      // computation rather than showing figures that are not there.
    }
    if (statistics) {
      QMetaObject::invokeMethod(
          this, [this, computation, result = std::move(*statistics)] { emit Finished(computation, result); },
          Qt::QueuedConnection);
      posted_.store(true);
    }
  });
  return computation;
}

bool StatisticsWorker::Halt() {
  if (!thread_.joinable()) return false;
  stop_.store(true);
  thread_.join();
  return !posted_.load();
}
