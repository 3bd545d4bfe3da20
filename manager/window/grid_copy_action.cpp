#include "grid_copy_action.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <algorithm>

#include "rows_as_text.h"

GridCopyAction::GridCopyAction(QTableView& grid) : QAction(&grid), grid_(grid) {
  setObjectName(QStringLiteral("actCopyRows"));
  // Only while the grid has the focus: Ctrl+C in an edit copies its text.
  grid.installEventFilter(this);
  connect(this, &QAction::triggered, this, &GridCopyAction::Copy);
}

bool GridCopyAction::eventFilter(QObject* watched, QEvent* event) {
  const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
  if (watched == &grid_ && key && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    event->accept();
    if (event->type() == QEvent::KeyPress) trigger();
    return true;
  }
  return QAction::eventFilter(watched, event);
}

std::vector<int> GridCopyAction::SelectedRows() const {
  std::vector<int> rows;
  const QItemSelectionModel* selection = grid_.selectionModel();
  if (selection == nullptr) return rows;
  // Ranges, not indexes: a selection of every row stays cheap.
  for (const QItemSelectionRange& range : selection->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void GridCopyAction::Copy() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty() || grid_.model() == nullptr) return;
  QGuiApplication::clipboard()->setText(TabSeparatedRows(*grid_.model(), rows));
  emit Copied(static_cast<int>(rows.size()));
}
