#include "scale_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const char kEntryName[] = "GetZEFOScaleInstance";

QString Terminating(const QString& reason) { return reason + QStringLiteral(" Program will now terminate."); }

// A bare name is looked for beside the program before the loader's path.
bool LoadByName(QLibrary& library, const QString& name) {
  if (QFileInfo(name).isRelative() && !name.contains(QLatin1Char('/'))) {
    library.setFileName(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    if (library.load()) return true;
  }
  library.setFileName(name);
  return library.load();
}

}  // namespace

QString ScaleLibrary::DefaultName() {
  const QString configured = qEnvironmentVariable("ZEFOSCALE_LIBRARY");
  return configured.isEmpty() ? QStringLiteral("ZEFOScale") : configured;
}

ScaleLibrary::ScaleLibrary(const QString& name) {
  if (!LoadByName(library_, name)) throw StartupError("ZEFOScale.dll not found. Program will now terminate.");
  const auto entry = reinterpret_cast<GetZEFOScaleInstanceFunction>(library_.resolve(kEntryName));
  if (entry == nullptr) {
    throw StartupError(Terminating(QStringLiteral("The library %1 does not export %2.")
                                       .arg(library_.fileName(), QString::fromLatin1(kEntryName)))
                           .toStdString());
  }
  scale_ = entry();
  if (scale_ == nullptr) {
    throw StartupError(Terminating(QStringLiteral("%1 of the library %2 returned no scale object.")
                                       .arg(QString::fromLatin1(kEntryName), library_.fileName()))
                           .toStdString());
  }
}

ScaleLibrary::~ScaleLibrary() {
  if (scale_ != nullptr) scale_->Release();
}
