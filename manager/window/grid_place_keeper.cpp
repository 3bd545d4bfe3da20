#include "grid_place_keeper.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "record_table_model.h"

namespace {

constexpr std::int32_t kOutOfView = -1;

}  // namespace

GridPlaceKeeper::GridPlaceKeeper(QTableView& grid, const RecordTableModel& model) : grid_(grid), model_(model) {}

void GridPlaceKeeper::Remember() {
  selected_.clear();
  current_ = top_ = kNone;
  horizontal_ = grid_.horizontalScrollBar()->value();
  const auto& visible = model_.Table().VisibleRows();
  const auto tableRow = [&](int viewRow) -> std::int64_t {
    return viewRow >= 0 && static_cast<std::size_t>(viewRow) < visible.size()
               ? visible[static_cast<std::size_t>(viewRow)]
               : kNone;
  };
  top_ = tableRow(grid_.rowAt(0));
  const QItemSelectionModel* selection = grid_.selectionModel();
  if (selection == nullptr) return;
  current_ = tableRow(selection->currentIndex().isValid() ? selection->currentIndex().row() : -1);
  for (const QItemSelectionRange& range : selection->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      if (const std::int64_t record = tableRow(row); record != kNone)
        selected_.push_back(static_cast<std::uint32_t>(record));
    }
  }
}

void GridPlaceKeeper::Restore() {
  const RecordTable& table = model_.Table();
  const auto& visible = table.VisibleRows();
  if (visible.empty() || (selected_.empty() && current_ == kNone && top_ == kNone)) return;
  // The view lays out the new rows only later; scrolling needs them now.
  grid_.doItemsLayout();
  std::vector<std::int32_t> viewRowOf(table.RowCount(), kOutOfView);
  for (std::size_t viewRow = 0; viewRow < visible.size(); ++viewRow) {
    viewRowOf[visible[viewRow]] = static_cast<std::int32_t>(viewRow);
  }
  const auto viewRow = [&](std::int64_t record) {
    return record >= 0 && static_cast<std::size_t>(record) < viewRowOf.size()
               ? viewRowOf[static_cast<std::size_t>(record)]
               : kOutOfView;
  };
  std::vector<std::int32_t> rows;
  for (const std::uint32_t record : selected_) {
    if (const std::int32_t row = viewRow(record); row != kOutOfView) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  // Neighbouring rows become one range: selecting every row stays one range.
  QItemSelection selection;
  const int lastColumn = model_.columnCount() - 1;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t end = i + 1;
    while (end < rows.size() && rows[end] == rows[end - 1] + 1) ++end;
    selection.select(model_.index(rows[i], 0), model_.index(rows[end - 1], lastColumn));
    i = end;
  }
  QItemSelectionModel* selectionModel = grid_.selectionModel();
  if (const std::int32_t row = viewRow(current_); row != kOutOfView) {
    selectionModel->setCurrentIndex(model_.index(row, 0), QItemSelectionModel::NoUpdate);
  }
  if (!selection.isEmpty()) selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
  if (const std::int32_t row = viewRow(top_); row != kOutOfView) {
    grid_.scrollTo(model_.index(row, 0), QAbstractItemView::PositionAtTop);
  }
  grid_.horizontalScrollBar()->setValue(horizontal_);
}
