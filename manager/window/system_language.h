// The language the window speaks before the user has picked one: the
// system's, where that is Polish, and English everywhere else.
#ifndef ZEFO_MANAGER_SYSTEM_LANGUAGE_H
#define ZEFO_MANAGER_SYSTEM_LANGUAGE_H

#include <QStringList>

// The user's interface languages in order of preference ("pl-PL", "en", ...):
// true when the first of them is Polish.
bool PrefersPolish(const QStringList& uiLanguages);

// PrefersPolish for the system's interface languages (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG on Unix).
bool SystemPrefersPolish();

#endif
