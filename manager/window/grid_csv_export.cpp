#include "grid_csv_export.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <stdexcept>
#include <vector>

#include "csvexport.h"
#include "record_formats.h"
#include "record_table_model.h"

void ExportGridToCsv(const QTableView& grid, const QString& fileName, const CsvTextRules& rules) {
  const auto* model = qobject_cast<const RecordTableModel*>(grid.model());
  if (model == nullptr) throw std::runtime_error("the grid shows no record table");
  std::vector<int> columns;
  QStringList titles;
  const QHeaderView* header = grid.horizontalHeader();
  for (int visual = 0; visual < model->columnCount(); ++visual) {
    const int column = header->logicalIndex(visual);
    columns.push_back(column);
    titles.push_back(model->headerData(column, Qt::Horizontal).toString());
  }
  Csvexport::ExportTableToCsv(model->Table(), columns, titles, fileName, UserLocale(), rules);
}
