// The statistics of a large table, computed away from the window's thread so
// that a filter change over a million rows never holds the window.
#ifndef ZEFO_MANAGER_STATISTICS_WORKER_H
#define ZEFO_MANAGER_STATISTICS_WORKER_H

#include <QObject>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include "record_statistics.h"

class QTimer;
class RecordTable;

// Owns the one thread that computes; lives on the window's thread. The
// thread reads the table itself, not a copy: whoever changes the table calls
// Halt first, so the table stays unchanged while the thread reads it. The
// thread makes no Qt call: this object looks for its result once a frame.
class StatisticsWorker : public QObject {
  Q_OBJECT

 public:
  explicit StatisticsWorker(QObject* parent = nullptr);
  ~StatisticsWorker() override;
  StatisticsWorker(const StatisticsWorker&) = delete;
  StatisticsWorker& operator=(const StatisticsWorker&) = delete;

  // Halts the computation before and starts one over the table's visible
  // rows. Finished follows on this object's thread, with the number Start
  // returned.
  std::uint64_t Start(const RecordTable& table, StatisticsColumns columns);
  // Stops the computation and waits for its thread; true when there was one
  // whose result had not been handed on (it then never comes).
  bool Halt();

 signals:
  void Finished(std::uint64_t computation, const RecordStatistics& statistics);

 private:
  // Hands a finished computation's result on.
  void Collect();

  std::thread thread_;
  QTimer* collector_ = nullptr;
  std::uint64_t computations_ = 0;
  // Asks the thread to give up; read by the thread between slices of rows.
  std::atomic<bool> stop_{false};
  // Set by the thread as its last step; result_ is then the thread's to
  // read no more.
  std::atomic<bool> done_{false};
  // Written by the thread before done_, read here after done_ or a join.
  std::optional<RecordStatistics> result_;
};

#endif
