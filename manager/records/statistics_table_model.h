#ifndef ZEFO_MANAGER_STATISTICS_TABLE_MODEL_H
#define ZEFO_MANAGER_STATISTICS_TABLE_MODEL_H

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "record_statistics.h"

// Figures of units, or of products (users) and units, for a view: the texts
// in the user's locale, the exact values under Qt::UserRole. Sorts by any
// column through an order of its own, so that tens of thousands of groups
// cost no items.
class StatisticsTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class Rows : std::uint8_t { Units, Groups };
  // The figures' columns, after the unit (and the group).
  enum Figure { kCount, kSum, kMean, kMinimum, kMaximum, kDeviation, kFigures };

  explicit StatisticsTableModel(Rows rows, QObject* parent = nullptr);

  // Figures to show, none for an empty table; the order of the last sort
  // stays.
  void Show(const RecordStatistics* statistics);
  // Titles in the language in use; the group column's title comes with them.
  void Relabel(const QString& groupTitle);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  // The figure a column shows; -1 for the group, -2 for the unit.
  int FigureOf(int column) const;
  QVariant Value(const GroupStatistics& row, int column) const;
  void Resort();

  const Rows rows_;
  std::vector<GroupStatistics> figures_;
  // Row i of the view shows figures_[order_[i]].
  std::vector<std::uint32_t> order_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  QStringList titles_;
};

#endif
