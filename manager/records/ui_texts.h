// The manager's variable texts: one table of keys, held once per language.
// Captions, column names, status texts and messages all come from here.
#ifndef ZEFO_MANAGER_UI_TEXTS_H
#define ZEFO_MANAGER_UI_TEXTS_H

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstddef>

inline constexpr std::size_t kTextCount = 47;
using TextTable = std::array<QString, kTextCount>;

// The keys in their fixed order, split from one "#"-separated key string.
const QStringList& TextKeys();
const TextTable& PolishTexts();
const TextTable& EnglishTexts();

// The table in use; Polish until a language is applied. Program-wide because
// the library's notifications are handled through it too (UI thread only).
const TextTable& CurrentTexts();
void UseTexts(const TextTable& texts);

// The text of the key in the table in use; keys match without regard to case.
// An unknown key gives an empty text.
QString UiText(QStringView key);

// The window's own texts beyond the table (connecting, cancelling, what an
// export wrote, ...), in the language of the table in use; looked up like
// UiText.
QString WindowText(QStringView key);

#endif
