// The statistics of the rows in view under the record grid: one line per
// unit, and the same figures per product or per user in a table that sorts
// by any column. They follow every change of the record table's rows.
#ifndef ZEFO_MANAGER_STATISTICS_PANEL_H
#define ZEFO_MANAGER_STATISTICS_PANEL_H

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "record_statistics.h"

class QComboBox;
class QLabel;
class QTableView;
class RecordTableModel;
class StatisticsTableModel;
class StatisticsWorker;

class StatisticsPanel : public QWidget {
  Q_OBJECT

 public:
  // Above this many visible rows the figures take longer than a frame: they
  // are computed on the worker's thread.
  static constexpr std::size_t kRowsComputedHere = 100'000;

  StatisticsPanel(const RecordTableModel& records, QWidget* parent = nullptr,
                  std::size_t rowsComputedHere = kRowsComputedHere);
  ~StatisticsPanel() override;

  // Captions and numbers in the language and locale in use.
  void ApplyLanguage();

  // For appending rows to the table: a computation reading it is halted
  // first, and started again afterwards.
  template <class Change>
  void WhileTableChanges(Change&& change) {
    const bool halted = HaltComputation();
    std::forward<Change>(change)();
    if (halted) Recompute();
  }

  // The figures shown; none while they are being computed.
  const std::optional<RecordStatistics>& Figures() const { return shown_; }

 signals:
  // New figures are in view.
  void FiguresShown();

 private:
  bool HaltComputation();
  void Recompute();
  void Receive(std::uint64_t computation, const RecordStatistics& statistics);
  void Show(std::optional<RecordStatistics> statistics);
  StatisticsColumns Columns() const;

  const RecordTableModel& records_;
  const std::size_t rowsComputedHere_;
  StatisticsWorker* worker_ = nullptr;
  // The worker's computation whose result the panel waits for; 0 for none.
  std::uint64_t awaited_ = 0;
  std::optional<RecordStatistics> shown_;

  StatisticsTableModel* unitFigures_ = nullptr;
  StatisticsTableModel* groupFigures_ = nullptr;
  QTableView* units_ = nullptr;
  QLabel* groupingLabel_ = nullptr;
  QComboBox* grouping_ = nullptr;
  QLabel* state_ = nullptr;
  QTableView* groups_ = nullptr;
};

#endif
