// A titled group of exclusive radio buttons whose entries are texts, laid out
// in a number of columns; the selection is an index (-1 for none).
#ifndef ZEFO_MANAGER_RADIO_GROUP_H
#define ZEFO_MANAGER_RADIO_GROUP_H

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QGridLayout;

class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit RadioGroup(int columns, QWidget* parent = nullptr);

  // Replaces every entry; afterwards nothing is selected.
  void SetItems(const QStringList& items);
  QStringList Items() const;
  int ItemIndex() const { return buttons_.checkedId(); }
  void SetItemIndex(int index);

 signals:
  // A new entry became selected, by the user or by SetItemIndex.
  void ItemSelected(int index);

 private:
  int columns_;
  QGridLayout* grid_;
  QButtonGroup buttons_;
};

#endif
