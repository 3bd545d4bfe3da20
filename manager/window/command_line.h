// The program's own command line, read before the application object exists:
// Qt's platform plugin aborts without a display, so help, version and a
// clear refusal must come first.
#ifndef ZEFO_MANAGER_COMMAND_LINE_H
#define ZEFO_MANAGER_COMMAND_LINE_H

#include <string>

struct CommandLine {
  enum class Action { RunWindow, SaveScreenshots, ShowHelp, ShowVersion, Refuse };
  Action action = Action::RunWindow;
  std::string screenshotFolder;  // SaveScreenshots
  std::string error;             // Refuse: what was wrong, in one line
};

// Reads the arguments after the program name. Options Qt itself takes
// (-platform, -style, ...) are not accepted: the program has its own few.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The usage text, several lines, ending in a line break.
std::string UsageText(const std::string& programName);

// A window can be shown: a platform plugin is named that needs no display
// server (QT_QPA_PLATFORM other than xcb or wayland), or DISPLAY or
// WAYLAND_DISPLAY names one.
bool DisplayAvailable();

// Creates the folder and its parents. Empty when the folder exists
// afterwards; otherwise why it could not be made.
std::string CreateFolder(const std::string& folder);

#endif
