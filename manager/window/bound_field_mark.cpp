#include "bound_field_mark.h"

#include <QPalette>
#include <QWidget>

void MarkUnreadable(QWidget* field, bool unreadable, const QString& whatItTakes) {
  field->setProperty(kUnreadableProperty, unreadable);
  field->setToolTip(unreadable ? whatItTakes : QString());
  if (!unreadable) {
    // An empty palette resolves nothing: the field inherits its parent's again.
    field->setPalette(QPalette());
    return;
  }
  QPalette palette = field->palette();
  // Base tints an edit, Button a drop-down list.
  palette.setColor(QPalette::Base, QColor(255, 205, 205));
  palette.setColor(QPalette::Button, QColor(255, 205, 205));
  field->setPalette(palette);
}
