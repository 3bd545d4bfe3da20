#ifndef ZEFO_MANAGER_TEXT_CELL_H
#define ZEFO_MANAGER_TEXT_CELL_H

#include <string>
#include <string_view>

// Most text cells hold this many characters (UTF-16 units); longer texts
// are cut.
constexpr int kTextCellChars = 16;

// A valid UTF-8 text cut to the cells' size. A character outside the basic
// plane counts twice and is never split.
std::string CutUtf8ToTextCell(std::string_view utf8);

#endif
