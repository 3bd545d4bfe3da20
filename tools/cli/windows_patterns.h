#ifndef ZEFO_TOOLS_CLI_WINDOWS_PATTERNS_H
#define ZEFO_TOOLS_CLI_WINDOWS_PATTERNS_H

#include <string>
#include <string_view>

namespace zefocli {

// Windows' date and time pictures (the user locale's short date and time
// formats) in the pattern letters the cells use, under the rules the
// manager applies to Qt's formats: the year always in four digits, so that
// a date reads back as itself. Windows' time pictures carry no time zone.
// Letters Windows takes as text come out quoted.

// d dd ddd dddd, M MM MMM MMMM, y yy yyyy (all four digits); the era (g,
// gg) is left out.
std::string DatePatternOfWindowsPicture(std::string_view picture);
// h hh H HH, m mm, s ss; t and tt as the locale's AM/PM text.
std::string TimePatternOfWindowsPicture(std::string_view picture);

}  // namespace zefocli

#endif
