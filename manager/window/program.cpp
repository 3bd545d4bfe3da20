#include "program.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRadioButton>

#include "main_form.h"
#include "message_presenter.h"
#include "scale_library.h"

namespace {

std::unique_ptr<TMainForm> BuildWindow(MessagePresenter& messages, const QString& libraryName) {
  try {
    return std::make_unique<TMainForm>(messages, libraryName);
  } catch (const std::exception& error) {
    messages.ShowError(QString::fromUtf8(error.what()));
    return nullptr;
  }
}

bool SaveShot(TMainForm& window, const QString& path) {
  QApplication::processEvents();
  return window.grab().save(path, "PNG");
}

}  // namespace

int RunProgram(MessagePresenter& messages, const QString& libraryName) {
  const std::unique_ptr<TMainForm> window = BuildWindow(messages, libraryName);
  if (!window) return 1;
  window->show();
  return QApplication::exec();
}

int SaveScreenshots(MessagePresenter& messages, const QString& libraryName, const QString& folder) {
  const std::unique_ptr<TMainForm> window = BuildWindow(messages, libraryName);
  if (!window) return 1;
  window->show();
  window->btnUstawieniaClick();
  window->COM->setChecked(true);
  const QDir target(folder);
  const bool polish = SaveShot(*window, target.filePath(QStringLiteral("manager_pl.png")));
  window->ENGClick();
  const bool english = SaveShot(*window, target.filePath(QStringLiteral("manager_en.png")));
  return polish && english ? 0 : 1;
}
