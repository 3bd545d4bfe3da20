// The two flag pictures of the language buttons, drawn by our own code.
#ifndef ZEFO_MANAGER_FLAG_ICONS_H
#define ZEFO_MANAGER_FLAG_ICONS_H

#include <QIcon>
#include <QList>

// Index 0 is the English (UK) flag, index 1 the Polish flag.
QList<QIcon> FlagImages();

#endif
