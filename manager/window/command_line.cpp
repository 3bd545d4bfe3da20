#include "command_line.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

constexpr std::string_view kScreenshotOption = "--screenshot";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

CommandLine Refusal(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::Refuse;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  // Help wins over anything else given, a wrong argument too.
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::ShowHelp;
      return line;
    }
  }
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--version") {
      line.action = CommandLine::Action::ShowVersion;
    } else if (argument == kScreenshotOption || argument.starts_with("--screenshot=")) {
      std::string_view folder;
      if (argument == kScreenshotOption) {
        if (index + 1 >= argc) return Refusal("--screenshot needs a folder: --screenshot DIR");
        folder = argv[++index];
      } else {
        folder = argument.substr(kScreenshotOption.size() + 1);
      }
      if (folder.empty()) return Refusal("--screenshot needs a folder: --screenshot DIR");
      line.action = CommandLine::Action::SaveScreenshots;
      line.screenshotFolder = folder;
    } else {
      return Refusal("unknown argument '" + std::string(argument) + "' (see --help)");
    }
  }
  return line;
}

std::string UsageText(const std::string& programName) {
  return "Usage: " + programName +
         " [--screenshot DIR | --help | --version]\n"
         "Reads the alibi memory of a weighing scale into a table.\n"
         "\n"
         "  --screenshot DIR  render the window in Polish and English to DIR/manager_pl.png\n"
         "                    and DIR/manager_en.png (DIR is created), then end;\n"
         "                    needs no display\n"
         "  --help            show this text and end\n"
         "  --version         show the version and end\n"
         "\n"
         "Without arguments the window opens; that needs a display (DISPLAY or WAYLAND_DISPLAY).\n"
         "Exit status: 0 done, 1 the window or the pictures failed, 2 wrong arguments or no display.\n";
}

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') {
    const std::string_view name = platform;
    // "xcb:display", "wayland-egl" and the like still need a server.
    if (!name.starts_with("xcb") && !name.starts_with("wayland")) return true;
  }
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

std::string CreateFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  if (!std::filesystem::is_directory(folder, error)) return "it exists and is not a folder";
  return {};
}
