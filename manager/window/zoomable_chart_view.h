// A chart view that zooms into the time range dragged over it and goes
// back to the whole range on a right click.
#ifndef ZEFO_MANAGER_ZOOMABLE_CHART_VIEW_H
#define ZEFO_MANAGER_ZOOMABLE_CHART_VIEW_H

#include <QChartView>

class ZoomableChartView final : public QChartView {
  Q_OBJECT

 public:
  explicit ZoomableChartView(QChart* chart, QWidget* parent = nullptr);

 signals:
  void ResetRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

#endif
