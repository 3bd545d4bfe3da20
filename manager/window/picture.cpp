#include "picture.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The drawing's own grid; it is scaled uniformly into the widget.
constexpr qreal kGridWidth = 120;
constexpr qreal kGridHeight = 100;

void PaintScale(QPainter& painter) {
  const QColor body(70, 80, 95);
  const QColor steel(190, 198, 206);
  const QColor display(40, 60, 40);
  const QColor digits(120, 230, 120);

  // Weighing pan on its column.
  painter.setPen(Qt::NoPen);
  painter.setBrush(steel);
  painter.drawRoundedRect(QRectF(10, 8, 100, 10), 4, 4);
  painter.setBrush(body);
  painter.drawRect(QRectF(54, 18, 12, 14));

  // Housing with its front slope.
  QPainterPath housing;
  housing.moveTo(8, 92);
  housing.lineTo(18, 32);
  housing.lineTo(102, 32);
  housing.lineTo(112, 92);
  housing.closeSubpath();
  painter.setBrush(body);
  painter.drawPath(housing);

  // Display with a reading.
  painter.setBrush(display);
  painter.drawRoundedRect(QRectF(30, 42, 60, 20), 3, 3);
  painter.setPen(digits);
  QFont font = painter.font();
  font.setPixelSize(14);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRectF(30, 42, 60, 20), Qt::AlignCenter, QStringLiteral("0.000"));

  // Keys.
  painter.setPen(Qt::NoPen);
  painter.setBrush(steel);
  for (int key = 0; key < 4; ++key) painter.drawEllipse(QRectF(31 + key * 16, 72, 10, 10));
}

}  // namespace

ScalePicture::ScalePicture(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setMinimumSize(0, 0);
}

QSize ScalePicture::sizeHint() const { return {120, 100}; }

void ScalePicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal factor = qMin(width() / kGridWidth, height() / kGridHeight);
  painter.translate((width() - kGridWidth * factor) / 2, (height() - kGridHeight * factor) / 2);
  painter.scale(factor, factor);
  PaintScale(painter);
}
