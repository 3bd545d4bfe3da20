#include "system_language.h"

#include <QLocale>

bool PrefersPolish(const QStringList& uiLanguages) {
  return !uiLanguages.isEmpty() && QLocale(uiLanguages.first()).language() == QLocale::Polish;
}

bool SystemPrefersPolish() { return PrefersPolish(QLocale::system().uiLanguages()); }
