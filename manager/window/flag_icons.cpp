#include "flag_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Flags are drawn at 2:1 on a 60 by 30 grid and scaled to the picture.
constexpr int kWidth = 48;
constexpr int kHeight = 24;

QPixmap BlankFlag() {
  QPixmap pixmap(kWidth, kHeight);
  pixmap.fill(Qt::white);
  return pixmap;
}

void DrawFrame(QPainter& painter) {
  painter.resetTransform();
  painter.setPen(QPen(QColor(120, 120, 120), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, kWidth - 1, kHeight - 1);
}

QIcon PolishFlag() {
  QPixmap pixmap = BlankFlag();
  QPainter painter(&pixmap);
  painter.fillRect(0, kHeight / 2, kWidth, kHeight - kHeight / 2, QColor(220, 20, 60));
  DrawFrame(painter);
  painter.end();
  return QIcon(pixmap);
}

QIcon EnglishFlag() {
  const QColor blue(1, 33, 105);
  const QColor red(200, 16, 46);
  QPixmap pixmap = BlankFlag();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(kWidth / 60.0, kHeight / 30.0);
  painter.fillRect(QRectF(0, 0, 60, 30), blue);
  painter.setClipRect(QRectF(0, 0, 60, 30));
  // White saltire, then the thinner red saltire offset against the turn.
  painter.setPen(QPen(Qt::white, 6));
  painter.drawLine(QPointF(0, 0), QPointF(60, 30));
  painter.drawLine(QPointF(60, 0), QPointF(0, 30));
  painter.setPen(QPen(red, 2));
  painter.drawLine(QPointF(0, -1), QPointF(30, 14));
  painter.drawLine(QPointF(30, 16), QPointF(60, 31));
  painter.drawLine(QPointF(61, 0), QPointF(31, 15));
  painter.drawLine(QPointF(29, 15), QPointF(-1, 30));
  // White cross with the red cross on top.
  painter.fillRect(QRectF(25, 0, 10, 30), Qt::white);
  painter.fillRect(QRectF(0, 10, 60, 10), Qt::white);
  painter.fillRect(QRectF(27, 0, 6, 30), red);
  painter.fillRect(QRectF(0, 12, 60, 6), red);
  DrawFrame(painter);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

QList<QIcon> FlagImages() { return {EnglishFlag(), PolishFlag()}; }
