#include "program.h"

#include <QApplication>
#include <QDir>
#include <QImageWriter>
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

bool SaveShot(TMainForm& window, const QString& path, MessagePresenter& messages) {
  QApplication::processEvents();
  QImageWriter writer(path, "PNG");
  if (writer.write(window.grab().toImage())) return true;
  messages.ShowError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), writer.errorString()));
  return false;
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
  // Without a stored choice the window would speak the system's language.
  window->PLClick();
  const QDir target(folder);
  const bool polish = SaveShot(*window, target.filePath(QStringLiteral("manager_pl.png")), messages);
  window->ENGClick();
  const bool english = SaveShot(*window, target.filePath(QStringLiteral("manager_en.png")), messages);
  return polish && english ? 0 : 1;
}
