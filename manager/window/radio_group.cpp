#include "radio_group.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QRadioButton>
#include <memory>

RadioGroup::RadioGroup(int columns, QWidget* parent)
    : QGroupBox(parent), columns_(columns), grid_(new QGridLayout(this)) {
  grid_->setContentsMargins(3, 2, 3, 2);
  grid_->setHorizontalSpacing(4);
  connect(&buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit ItemSelected(id);
  });
}

void RadioGroup::SetItems(const QStringList& items) {
  const QList<QAbstractButton*> old = buttons_.buttons();
  for (QAbstractButton* button : old) {
    buttons_.removeButton(button);
    const std::unique_ptr<QAbstractButton> removed(button);
  }
  for (qsizetype index = 0; index < items.size(); ++index) {
    auto* button = new QRadioButton(items[index], this);
    const int position = static_cast<int>(index);
    buttons_.addButton(button, position);
    grid_->addWidget(button, position / columns_, position % columns_);
  }
}

QStringList RadioGroup::Items() const {
  QStringList items;
  for (int index = 0; QAbstractButton* button = buttons_.button(index); ++index) items << button->text();
  return items;
}

void RadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = buttons_.button(index)) button->setChecked(true);
}
