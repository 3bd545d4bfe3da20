#include "bound_field_mark.h"

#include <QLineEdit>
#include <QPalette>

void MarkUnreadable(QLineEdit* edit, bool unreadable, const QString& whatItTakes) {
  edit->setProperty(kUnreadableProperty, unreadable);
  edit->setToolTip(unreadable ? whatItTakes : QString());
  if (!unreadable) {
    // An empty palette resolves nothing: the edit inherits its parent's again.
    edit->setPalette(QPalette());
    return;
  }
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, QColor(255, 205, 205));
  edit->setPalette(palette);
}
