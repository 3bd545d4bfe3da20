#ifndef ZEFO_TOOLS_CLI_USER_CELL_FORMATS_H
#define ZEFO_TOOLS_CLI_USER_CELL_FORMATS_H

#include "cell_formats.h"

namespace zefocli {

// The user locale's formats for the cells, from the system's settings.
CellFormats UserCellFormats();

// A Windows locale's formats for the cells, by its name ("pl-PL").
CellFormats CellFormatsOfWindowsLocale(const wchar_t* locale);

}  // namespace zefocli

#endif
