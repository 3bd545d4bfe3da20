#include "text_cell.h"

std::string CutUtf8ToTextCell(std::string_view utf8) {
  int units = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const int characterUnits = bytes == 4 ? 2 : 1;
    if (units + characterUnits > kTextCellChars) break;
    units += characterUnits;
    at += bytes;
  }
  return std::string(utf8.substr(0, at));
}
