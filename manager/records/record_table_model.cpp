#include "record_table_model.h"

RecordTableModel::RecordTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !table_.Active()) return 0;
  return static_cast<int>(table_.PassingCount());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !table_.Active()) return 0;
  return table_.ColumnCount();
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const std::size_t row = table_.VisibleRows()[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) return writer_.Text(table_, row, index.column());
  if (role == Qt::TextAlignmentRole) {
    const ColumnType type = table_.Columns()[static_cast<std::size_t>(index.column())].type;
    const bool number = type == ColumnType::Int64 || type == ColumnType::Double;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  return {};
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  return table_.Columns()[static_cast<std::size_t>(section)].name;
}
