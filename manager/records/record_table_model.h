#ifndef ZEFO_MANAGER_RECORD_TABLE_MODEL_H
#define ZEFO_MANAGER_RECORD_TABLE_MODEL_H

#include <QAbstractTableModel>
#include <QLocale>
#include <utility>

#include "record_cell_text.h"
#include "record_formats.h"
#include "record_table.h"

// Shows the record table's visible rows to a view. Whatever changes the
// visible rows or the columns goes through Reshape, which resets the model
// once: a new filter over a million rows then costs one pass, where
// re-filtering a proxy model row by row grows with the square of the rows.
// Rows appended meanwhile stay out of sight until the next Refilter.
class RecordTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RecordTableModel(QObject* parent = nullptr);

  const RecordTable& Table() const { return table_; }
  // For appending rows, which the view does not see until a Reshape.
  RecordTable& TableForAppending() { return table_; }

  template <class Change>
  void Reshape(Change&& change) {
    beginResetModel();
    std::forward<Change>(change)(table_);
    writer_ = CellTextWriter(UserLocale());
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  RecordTable table_;
  // Keeps the texts of recent dates and times; display only.
  mutable CellTextWriter writer_{UserLocale()};
};

#endif
