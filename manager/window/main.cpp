// ZefoScaleManager: reads the alibi memory of a weighing scale.
// See UsageText for the command line.
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "command_line.h"
#include "manager_application.h"
#include "message_presenter.h"
#include "program.h"
#include "scale_library.h"

namespace {

constexpr char kProgramName[] = "ZefoScaleManager";
constexpr int kWrongUse = 2;

int Refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, why.c_str());
  return kWrongUse;
}

int SaveScreenshotsTo(int argc, char** argv, const std::string& folder) {
  if (const std::string why = CreateFolder(folder); !why.empty()) {
    std::fprintf(stderr, "%s: cannot create the folder %s: %s\n", kProgramName, folder.c_str(), why.c_str());
    return 1;
  }
  // Pictures need no screen: without a display they are rendered off screen.
  if (!DisplayAvailable()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Screenshots start from default settings and leave the user's alone; the
  // store's folder must be chosen before anything opens it.
  QTemporaryDir screenshotSettings;
  qputenv("XDG_CONFIG_HOME", screenshotSettings.path().toLocal8Bit());
  ManagerApplication application(argc, argv);
  // Nobody is at the window to close a message box.
  ErrorStreamPresenter messages;
  application.SetErrorPresenter(&messages);
  return SaveScreenshots(messages, ScaleLibrary::DefaultName(), QString::fromLocal8Bit(folder.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::ShowHelp:
      std::fputs(UsageText(kProgramName).c_str(), stdout);
      return 0;
    case CommandLine::Action::ShowVersion:
      std::printf("%s %s\n", kProgramName, ZEFO_VERSION);
      return 0;
    case CommandLine::Action::Refuse:
      return Refuse(line.error);
    case CommandLine::Action::SaveScreenshots:
      return SaveScreenshotsTo(argc, argv, line.screenshotFolder);
    case CommandLine::Action::RunWindow:
      break;
  }
  if (!DisplayAvailable()) {
    return Refuse(
        "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
        "use --screenshot DIR to render pictures without one");
  }
  ManagerApplication application(argc, argv);
  MessageBoxPresenter messages;
  application.SetErrorPresenter(&messages);
  return RunProgram(messages, ScaleLibrary::DefaultName());
}
