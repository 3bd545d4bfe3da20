#ifndef ZEFO_MANAGER_CELL_FORMATS_H
#define ZEFO_MANAGER_CELL_FORMATS_H

#include <array>
#include <string>

// What a locale contributes to the cells' text form, as plain UTF-8, so that
// a program without Qt writes the same cells as the manager. The patterns use
// Qt's date and time pattern letters (see MomentPattern).
struct CellFormats {
  std::string datePattern = "yyyy-MM-dd";
  std::string timePattern = "HH:mm:ss";
  std::string decimalSeparator = ".";
  // The ten digits, from zero up.
  std::array<std::string, 10> digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // Before and after noon: as the locale writes them, in capitals and in
  // small letters.
  std::string am = "AM", pm = "PM";
  std::string amUpper = "AM", pmUpper = "PM";
  std::string amLower = "am", pmLower = "pm";
  // January first; Monday first.
  std::array<std::string, 12> shortMonths, longMonths;
  std::array<std::string, 7> shortDays, longDays;
};

#endif
