// ZefoScaleManager: reads the alibi memory of a weighing scale.
//
//   ZefoScaleManager                  run the window
//   ZefoScaleManager --screenshot DIR render the window to DIR/manager_pl.png
//                                     and DIR/manager_en.png and end
#include <QTemporaryDir>
#include <cstring>

#include "manager_application.h"
#include "message_presenter.h"
#include "program.h"
#include "scale_library.h"

int main(int argc, char** argv) {
  const char* screenshotFolder = nullptr;
  for (int index = 1; index + 1 < argc; ++index) {
    if (std::strcmp(argv[index], "--screenshot") == 0) screenshotFolder = argv[index + 1];
  }
  // Screenshots start from default settings and leave the user's alone; the
  // store's folder must be chosen before anything opens it.
  QTemporaryDir screenshotSettings;
  if (screenshotFolder != nullptr) qputenv("XDG_CONFIG_HOME", screenshotSettings.path().toLocal8Bit());

  ManagerApplication application(argc, argv);
  MessageBoxPresenter messages;
  application.SetErrorPresenter(&messages);
  if (screenshotFolder != nullptr) {
    return SaveScreenshots(messages, ScaleLibrary::DefaultName(), QString::fromLocal8Bit(screenshotFolder));
  }
  return RunProgram(messages, ScaleLibrary::DefaultName());
}
