// Marks an edit whose text cannot be read, in the field itself: a tinted
// background and a tooltip that says what the field takes. No message box,
// so that typing is never interrupted.
#ifndef ZEFO_MANAGER_BOUND_FIELD_MARK_H
#define ZEFO_MANAGER_BOUND_FIELD_MARK_H

#include <QString>

class QLineEdit;

// The property a marked edit carries, true while marked.
inline constexpr char kUnreadableProperty[] = "unreadable";

void MarkUnreadable(QLineEdit* edit, bool unreadable, const QString& whatItTakes);

#endif
