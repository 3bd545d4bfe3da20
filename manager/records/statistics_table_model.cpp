#include "statistics_table_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "record_formats.h"
#include "ui_texts.h"

namespace {

double FigureValue(const MassStatistics& mass, int figure) {
  switch (figure) {
    case StatisticsTableModel::kCount:
      return static_cast<double>(mass.count);
    case StatisticsTableModel::kSum:
      return mass.count > 0 ? mass.sum : MassStatistics::kNone;
    case StatisticsTableModel::kMean:
      return mass.mean;
    case StatisticsTableModel::kMinimum:
      return mass.minimum;
    case StatisticsTableModel::kMaximum:
      return mass.maximum;
    default:
      return mass.standardDeviation;
  }
}

QString FigureText(const MassStatistics& mass, int figure, const QLocale& locale) {
  if (figure == StatisticsTableModel::kCount) return locale.toString(static_cast<qint64>(mass.count));
  const double value = FigureValue(mass, figure);
  if (std::isnan(value)) return QStringLiteral("—");
  // Sums and extremes carry the masses' own decimals; means and spreads one
  // digit more.
  const bool finer = figure == StatisticsTableModel::kMean || figure == StatisticsTableModel::kDeviation;
  return locale.toString(value, 'f',
                         finer ? std::min(MassStatistics::kMostDecimals, mass.decimals + 1) : mass.decimals);
}

QString UnitText(const QString& unit) { return unit.isEmpty() ? WindowText(u"statsNoUnit") : unit; }

}  // namespace

StatisticsTableModel::StatisticsTableModel(Rows rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

void StatisticsTableModel::Show(const RecordStatistics* statistics) {
  beginResetModel();
  figures_.clear();
  if (statistics != nullptr && rows_ == Rows::Groups) figures_ = statistics->groups;
  if (statistics != nullptr && rows_ == Rows::Units) {
    for (const UnitStatistics& unit : statistics->units) figures_.push_back({QString(), unit.unit, unit.mass});
  }
  order_.resize(figures_.size());
  std::iota(order_.begin(), order_.end(), 0u);
  Resort();
  endResetModel();
}

void StatisticsTableModel::Relabel(const QString& groupTitle) {
  titles_ = QStringList{WindowText(u"statsUnit"),     WindowText(u"statsCount"),   WindowText(u"statsSum"),
                        WindowText(u"statsMean"),     WindowText(u"statsMinimum"), WindowText(u"statsMaximum"),
                        WindowText(u"statsDeviation")};
  if (rows_ == Rows::Groups) titles_.prepend(groupTitle);
  // The unit texts of empty units change language too.
  beginResetModel();
  endResetModel();
}

int StatisticsTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(figures_.size());
}

int StatisticsTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : (rows_ == Rows::Groups ? 2 : 1) + kFigures;
}

int StatisticsTableModel::FigureOf(int column) const {
  const int first = rows_ == Rows::Groups ? 2 : 1;
  if (column >= first) return column - first;
  return rows_ == Rows::Groups && column == 0 ? -1 : -2;
}

QVariant StatisticsTableModel::Value(const GroupStatistics& row, int column) const {
  const int figure = FigureOf(column);
  if (figure == -1) return row.group;
  if (figure == -2) return row.unit;
  return FigureValue(row.mass, figure);
}

QVariant StatisticsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const GroupStatistics& row = figures_[order_[static_cast<std::size_t>(index.row())]];
  const int figure = FigureOf(index.column());
  switch (role) {
    case Qt::DisplayRole:
      if (figure == -1) return row.group;
      if (figure == -2) return UnitText(row.unit);
      return FigureText(row.mass, figure, UserLocale());
    case Qt::UserRole:
      return Value(row, index.column());
    case Qt::TextAlignmentRole:
      return figure >= 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
      return {};
  }
}

QVariant StatisticsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) return {};
  if (role == Qt::DisplayRole) return titles_[section];
  if (role == Qt::ToolTipRole && FigureOf(section) == kDeviation) return WindowText(u"statsDeviationTip");
  return {};
}

void StatisticsTableModel::sort(int column, Qt::SortOrder order) {
  sortColumn_ = column;
  sortOrder_ = order;
  // A reset rather than a layout change: no selection is worth keeping
  // across a new order of a few rows.
  beginResetModel();
  Resort();
  endResetModel();
}

void StatisticsTableModel::Resort() {
  if (sortColumn_ < 0 || sortColumn_ >= columnCount()) return;
  const int figure = FigureOf(sortColumn_);
  // Ascending puts figures that do not exist (a spread of one mass) first,
  // as the grid puts empty cells.
  const auto less = [&](std::uint32_t a, std::uint32_t b) {
    const GroupStatistics& left = figures_[a];
    const GroupStatistics& right = figures_[b];
    if (figure < 0) {
      const QString& l = figure == -1 ? left.group : left.unit;
      const QString& r = figure == -1 ? right.group : right.unit;
      return QString::localeAwareCompare(l, r) < 0;
    }
    const double l = FigureValue(left.mass, figure);
    const double r = FigureValue(right.mass, figure);
    if (std::isnan(l) || std::isnan(r)) return std::isnan(l) && !std::isnan(r);
    return l < r;
  };
  if (sortOrder_ == Qt::AscendingOrder) {
    std::stable_sort(order_.begin(), order_.end(), less);
  } else {
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) { return less(b, a); });
  }
}
