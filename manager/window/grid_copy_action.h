// Ctrl+C on the record grid: the selected rows, with the column titles, as
// tab-separated text on the clipboard. The grid's own Ctrl+C would copy the
// current cell only; the key is taken before the grid sees it.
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // After a copy: how many rows went to the clipboard.
  void Copied(int rows);

 private:
  void Copy();

  QTableView& grid_;
};

#endif
