// Qt's own texts (dialog buttons, the file dialog, the calendar) in the
// window's language, from the translations installed with Qt.
#ifndef ZEFO_MANAGER_QT_TRANSLATIONS_H
#define ZEFO_MANAGER_QT_TRANSLATIONS_H

#include <QLocale>
#include <QTranslator>

class QtTranslations {
 public:
  QtTranslations() = default;
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  // Installs qtbase's translation for the language (none for English, Qt's
  // own language). False when the translation is not installed: Qt's texts
  // then stay English.
  bool Use(QLocale::Language language);

 private:
  QTranslator translator_;
  bool installed_ = false;
};

#endif
