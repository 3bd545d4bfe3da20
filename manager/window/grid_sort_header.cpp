#include "grid_sort_header.h"

#include <QHeaderView>
#include <QTableView>

#include "record_table_model.h"

GridSortHeader::GridSortHeader(QTableView& grid, RecordTableModel& model) : QObject(&grid), grid_(grid), model_(model) {
  QHeaderView* header = grid_.horizontalHeader();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  connect(header, &QHeaderView::sectionClicked, this, &GridSortHeader::SortByTitle);
  connect(&model_, &QAbstractItemModel::modelReset, this, &GridSortHeader::ShowOrder);
}

void GridSortHeader::SortByTitle(int column) {
  const RecordTable& table = model_.Table();
  if (!table.Active()) return;
  const SortOrder order = NextSortOrder(table.SortColumn(), table.Order(), column);
  model_.Reshape([&](RecordTable& rows) {
    rows.SortBy(column, order);
    rows.Refilter();
  });
}

void GridSortHeader::ShowOrder() {
  QHeaderView* header = grid_.horizontalHeader();
  const RecordTable& table = model_.Table();
  if (table.Order() == SortOrder::Listing) {
    header->setSortIndicatorShown(false);
    return;
  }
  header->setSortIndicator(table.SortColumn(),
                           table.Order() == SortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  header->setSortIndicatorShown(true);
}
