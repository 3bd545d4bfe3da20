// Image1: a weighing-scale pictogram drawn by our own code. It keeps its
// proportions in whatever space the layout gives it.
#ifndef ZEFO_MANAGER_PICTURE_H
#define ZEFO_MANAGER_PICTURE_H

#include <QWidget>

class ScalePicture : public QWidget {
  Q_OBJECT

 public:
  explicit ScalePicture(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

#endif
