#ifndef ZEFO_TOOLS_CLI_VISIBLE_TEXT_H
#define ZEFO_TOOLS_CLI_VISIBLE_TEXT_H

#include <string>
#include <string_view>

namespace zefocli {

// A text that came from a scale, a module or a file, made safe to print on
// a terminal: control characters (C0, DEL and C1, which terminals take as
// commands that move the cursor, retitle the window or clear the screen)
// and bytes that are no UTF-8 are written as visible escapes (\x1b, \u009b).
// Printable UTF-8 stays as it is.
std::string VisibleText(std::string_view text);

// The same for a text of several lines: its line feeds stay, its CRs go.
std::string VisibleLines(std::string_view text);

}  // namespace zefocli

#endif
