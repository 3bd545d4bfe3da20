// Sorting the record grid by a click on a column title: ascending, then
// descending, then back to the listing's order. The sort is the record
// table's own, so a million rows take one sort, not a proxy model's.
#ifndef ZEFO_MANAGER_GRID_SORT_HEADER_H
#define ZEFO_MANAGER_GRID_SORT_HEADER_H

#include <QObject>

class QTableView;
class RecordTableModel;

class GridSortHeader : public QObject {
  Q_OBJECT

 public:
  GridSortHeader(QTableView& grid, RecordTableModel& model);

  // What a click on the column's title does.
  void SortByTitle(int column);

 private:
  // The title's arrow follows the table's order, also after new columns.
  void ShowOrder();

  QTableView& grid_;
  RecordTableModel& model_;
};

#endif
