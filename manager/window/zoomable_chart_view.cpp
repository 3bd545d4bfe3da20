#include "zoomable_chart_view.h"

#include <QMouseEvent>

ZoomableChartView::ZoomableChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  // Only the time is zoomed: the mass axis fits the points in view.
  setRubberBand(QChartView::HorizontalRubberBand);
  setRenderHint(QPainter::Antialiasing);
}

void ZoomableChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void ZoomableChartView::mouseReleaseEvent(QMouseEvent* event) {
  // The view's own right click zooms out by a factor of two; back to the
  // whole range is what a user expects after zooming in several times.
  if (event->button() == Qt::RightButton) {
    event->accept();
    emit ResetRequested();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}
