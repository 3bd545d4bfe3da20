// The window as the user left it: size and position, the record columns'
// widths and the filter fields, kept in the settings store when the window
// closes and put back when it opens.
#ifndef ZEFO_MANAGER_WINDOW_MEMORY_H
#define ZEFO_MANAGER_WINDOW_MEMORY_H

#include <QList>

class TMainForm;

namespace WindowMemory {

// Puts back the geometry and the filter fields; the filter applies to the
// next read.
void Restore(TMainForm& window);
// Keeps the geometry, the filter fields, and the column widths while the
// grid shows a read's columns.
void Keep(const TMainForm& window);

// The column widths kept for a grid of this many columns; empty when none
// fit.
QList<int> KeptColumnWidths(int columnCount);

}  // namespace WindowMemory

#endif
