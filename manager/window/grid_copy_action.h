// Ctrl+C on the record grid: the selected rows, with the column titles, as
// tab-separated text on the clipboard.
#ifndef ZEFO_MANAGER_GRID_COPY_ACTION_H
#define ZEFO_MANAGER_GRID_COPY_ACTION_H

#include <QAction>
#include <vector>

class QTableView;

class GridCopyAction : public QAction {
  Q_OBJECT

 public:
  explicit GridCopyAction(QTableView& grid);

  // The rows with a selected cell, in view order.
  std::vector<int> SelectedRows() const;

 signals:
  // After a copy: how many rows went to the clipboard.
  void Copied(int rows);

 private:
  void Copy();

  QTableView& grid_;
};

#endif
