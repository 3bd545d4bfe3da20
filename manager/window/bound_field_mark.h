// Marks a field whose content cannot be used as it is, in the field itself:
// a tinted background and a tooltip that says what the field takes. No
// message box, so that typing is never interrupted.
#ifndef ZEFO_MANAGER_BOUND_FIELD_MARK_H
#define ZEFO_MANAGER_BOUND_FIELD_MARK_H

#include <QString>

class QWidget;

// The property a marked field carries, true while marked.
inline constexpr char kUnreadableProperty[] = "unreadable";

void MarkUnreadable(QWidget* field, bool unreadable, const QString& whatItTakes);

#endif
