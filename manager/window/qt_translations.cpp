#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

QtTranslations::~QtTranslations() {
  if (installed_) QCoreApplication::removeTranslator(&translator_);
}

bool QtTranslations::Use(QLocale::Language language) {
  if (installed_) QCoreApplication::removeTranslator(&translator_);
  installed_ = false;
  if (language == QLocale::English) return true;
  if (!translator_.load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  installed_ = QCoreApplication::installTranslator(&translator_);
  return installed_;
}
