#include "rows_as_text.h"

#include <QAbstractItemModel>

namespace {

void AppendCell(QString& out, QString cell) {
  for (QChar& c : cell) {
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  }
  out += cell;
}

}  // namespace

QString TabSeparatedRows(const QAbstractItemModel& model, const std::vector<int>& rows) {
  const int columns = model.columnCount();
  QString out;
  for (int column = 0; column < columns; ++column) {
    if (column > 0) out += u'\t';
    AppendCell(out, model.headerData(column, Qt::Horizontal).toString());
  }
  out += u'\n';
  for (const int row : rows) {
    for (int column = 0; column < columns; ++column) {
      if (column > 0) out += u'\t';
      AppendCell(out, model.index(row, column).data().toString());
    }
    out += u'\n';
  }
  return out;
}
