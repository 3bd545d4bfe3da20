// Keeps the user's place in the record grid while the rows in view change
// (a filter edit): the records selected stay selected and the record at the
// top stays at the top, as long as they are still in view.
#ifndef ZEFO_MANAGER_GRID_PLACE_KEEPER_H
#define ZEFO_MANAGER_GRID_PLACE_KEEPER_H

#include <cstdint>
#include <vector>

class QTableView;
class RecordTableModel;

class GridPlaceKeeper {
 public:
  GridPlaceKeeper(QTableView& grid, const RecordTableModel& model);

  // Before the change: notes the records, not their places in view.
  void Remember();
  // After the change: selects and scrolls to what remains.
  void Restore();

 private:
  static constexpr std::int64_t kNone = -1;

  QTableView& grid_;
  const RecordTableModel& model_;
  std::vector<std::uint32_t> selected_;  // table rows
  std::int64_t current_ = kNone;         // table row
  std::int64_t top_ = kNone;             // table row
  int horizontal_ = 0;
};

#endif
