// Selecting a drop-down list's entry by its text.
#ifndef ZEFO_MANAGER_COMBO_SELECTION_H
#define ZEFO_MANAGER_COMBO_SELECTION_H

#include <QComboBox>
#include <QString>

// Entries match without regard to case; no match leaves no selection.
inline void SelectEntry(QComboBox* list, const QString& text) {
  list->setCurrentIndex(text.isEmpty() ? -1 : list->findText(text, Qt::MatchFixedString));
}

#endif
