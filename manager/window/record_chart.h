// The chart of net mass over date and time for the rows that pass the
// filter: one unit, the filter's net bounds as a band, zoom by dragging
// over a time range (right click or "Reset zoom" goes back), and a copy as
// a PNG file. The points are thinned to what the pixels show on a worker
// thread; a newer change supersedes one still being thinned.
#ifndef ZEFO_MANAGER_RECORD_CHART_H
#define ZEFO_MANAGER_RECORD_CHART_H

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "chart_samples.h"
#include "chart_worker.h"

class QAbstractItemModel;
class QAreaSeries;
class QChart;
class QDateTimeAxis;
class QFileDialog;
class QLineSeries;
class QPushButton;
class QValueAxis;
class RecordTable;
class ZoomableChartView;

class RecordChart final : public QWidget {
  Q_OBJECT

 public:
  // The colour of the points and their line.
  static const QColor kSeriesColour;

  explicit RecordChart(QWidget* parent = nullptr);
  ~RecordChart() override;

  // Draws the table's visible rows over their whole time range. The chart
  // reads the table on its worker's thread until ForgetTable: whoever
  // changes the table calls HaltReading first and ResumeReading after.
  void ShowTable(const RecordTable& table, const ChartColumns& columns, const QString& wantedUnit,
                 const MassBand& band);
  // Returns once no thread reads the table.
  void HaltReading();
  // Draws again what a halt cut short.
  void ResumeReading();
  // Halts at every reset of the model over the table, and resumes after.
  void FollowResetsOf(const QAbstractItemModel& records);
  // Halts and reads the table no more.
  void ForgetTable();
  // Texts in the language in use.
  void ApplyLanguage();

  // Writes the chart as it is shown to a PNG file (".png" added to a name
  // without a suffix); the file appears whole or not at all. Returns the
  // file's name, or throws std::runtime_error saying why it failed.
  QString SaveAsPng(const QString& chosenName);

  // What is on screen now, and whether thinning is still under way.
  QList<QPointF> Points() const;
  QDateTime ShownFrom() const;
  QDateTime ShownTo() const;
  QString Title() const;
  bool BandShown() const;
  bool Drawing() const { return shownGeneration_ != submittedGeneration_; }
  QWidget* View() const;

 signals:
  // Each time the newest points are on screen.
  void Drawn();
  void Saved(const QString& fileName);
  void SaveFailed(const QString& reason);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Thin(std::optional<ChartRange> range);
  void ShowResult(const ChartResult& result);
  void ZoomedTo(const QDateTime& from, const QDateTime& to);
  void ResetZoom();
  void ShowBand(std::int64_t from, std::int64_t to);
  void FitMassAxis(const std::vector<ChartPoint>& points);
  void UpdateTitle();
  int PixelColumns() const;

  QChart* chart_ = nullptr;
  ZoomableChartView* view_ = nullptr;
  QLineSeries* series_ = nullptr;
  QLineSeries* bandLow_ = nullptr;
  QLineSeries* bandHigh_ = nullptr;
  QAreaSeries* band_ = nullptr;
  QDateTimeAxis* timeAxis_ = nullptr;
  QValueAxis* massAxis_ = nullptr;
  QPushButton* resetZoom_ = nullptr;
  QPushButton* save_ = nullptr;
  QFileDialog* saveDialog_ = nullptr;

  const RecordTable* table_ = nullptr;
  ChartColumns columns_;
  QString wantedUnit_;
  MassBand massBand_;
  // What is drawn: its unit, the units left out, its range.
  ChartSamples shown_;
  // The time range zoomed to; none for the whole range of the rows.
  std::optional<ChartRange> zoom_;
  int thinnedColumns_ = 0;
  // A halt dropped or stopped a job, whose points then never come.
  bool halted_ = false;
  std::uint64_t submittedGeneration_ = 0;
  std::uint64_t shownGeneration_ = 0;
  // Set while the chart moves its own axes, which is no zoom by the user.
  bool settingRange_ = false;
  // Last: it is stopped before anything its results reach goes.
  std::unique_ptr<ChartWorker> worker_;
};

#endif
