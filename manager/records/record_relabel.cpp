#include "record_relabel.h"

#include <array>

#include "record_table.h"

void RelabelRecordTable(RecordTable& table, const ColumnTitles& from, const ColumnTitles& to,
                        const StabilityTexts& fromStability, const StabilityTexts& toStability) {
  static constexpr std::array<QString ColumnTitles::*, 9> kTitles = {
      &ColumnTitles::dateTime,  &ColumnTitles::net,    &ColumnTitles::gross,
      &ColumnTitles::tare,      &ColumnTitles::number, &ColumnTitles::userId,
      &ColumnTitles::productId, &ColumnTitles::unit,   &ColumnTitles::stability};
  for (int column = 0; column < table.ColumnCount(); ++column) {
    const QString& name = table.Columns()[static_cast<std::size_t>(column)].name;
    for (const auto title : kTitles) {
      if (name == from.*title) {
        table.RenameColumn(column, to.*title);
        break;
      }
    }
  }
  constexpr int kStabilityPosition = kRecordPositions - 1;
  if (table.ColumnCount() > kStabilityPosition) {
    table.ReplaceTexts(kStabilityPosition, {{fromStability.yes, toStability.yes}, {fromStability.no, toStability.no}});
  }
}

void RelabelTailColumn(RecordTable& table, const TailColumnTexts& from, const TailColumnTexts& to) {
  const int last = table.ColumnCount() - 1;
  if (last < kRecordPositions || table.Columns()[static_cast<std::size_t>(last)].name != from.title) return;
  table.RenameColumn(last, to.title);
  table.ReplaceTexts(last, {{from.mark, to.mark}});
}
