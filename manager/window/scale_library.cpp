#include "scale_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const char kEntryName[] = "GetZEFOScaleInstance";

QString Terminating(const QString& reason) { return reason + QStringLiteral(" Program will now terminate."); }

// A bare name is looked for beside the program (a build folder), in the
// library folder of the installation the program belongs to, and then
// along the loader's path. Empty when loaded; otherwise where it looked.
QString LoadByName(QLibrary& library, const QString& name) {
  QStringList places;
  if (QFileInfo(name).isRelative() && !name.contains(QLatin1Char('/'))) {
    const QDir program(QCoreApplication::applicationDirPath());
    for (const QString& folder :
         {program.path(), QDir::cleanPath(program.filePath(QStringLiteral(ZEFO_LIBRARY_DIR_FROM_PROGRAM)))}) {
      if (places.contains(folder)) continue;
      places << folder;
      library.setFileName(QDir(folder).filePath(name));
      if (library.load()) return {};
    }
  }
  library.setFileName(name);
  if (library.load()) return {};
  places << QStringLiteral("the system's library path");
  return QStringLiteral("Looked for it in %1 (%2).").arg(places.join(QStringLiteral(", ")), library.errorString());
}

}  // namespace

QString ScaleLibrary::DefaultName() {
  const QString configured = qEnvironmentVariable("ZEFOSCALE_LIBRARY");
  return configured.isEmpty() ? QStringLiteral("ZEFOScale") : configured;
}

ScaleLibrary::ScaleLibrary(const QString& name) {
  if (const QString lookedIn = LoadByName(library_, name); !lookedIn.isEmpty()) {
    throw StartupError(("ZEFOScale.dll not found. Program will now terminate.\n" + lookedIn).toStdString());
  }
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
