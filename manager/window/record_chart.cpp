#include "record_chart.h"

#include <QAbstractItemModel>
#include <QAreaSeries>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLineSeries>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <stdexcept>

#include "record_table.h"
#include "ui_texts.h"
#include "zoomable_chart_view.h"

namespace {

// Units named in the title when others are left out; the rest is "…".
constexpr qsizetype kUnitsNamed = 3;
// The narrowest range a zoom may reach: a second.
constexpr std::int64_t kNarrowestRange = 1000;

qint64 AxisMsecs(std::int64_t moment) {
  return QDateTime(LocalMoment::DateOf(moment), LocalMoment::TimeOf(moment)).toMSecsSinceEpoch();
}

std::int64_t MomentOf(const QDateTime& when) { return LocalMoment::FromDateTime(when.date(), when.time()); }

}  // namespace

const QColor RecordChart::kSeriesColour(31, 119, 180);

RecordChart::RecordChart(QWidget* parent) : QWidget(parent) {
  chart_ = new QChart;
  chart_->legend()->hide();
  // The chart shares the window with the grid: small texts, thin margins.
  chart_->setMargins(QMargins(2, 0, 2, 0));
  QFont small = chart_->titleFont();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  chart_->setTitleFont(small);
  series_ = new QLineSeries(chart_);
  series_->setObjectName(QStringLiteral("chartSeries"));
  series_->setPen(QPen(kSeriesColour, 1.5));
  series_->setColor(kSeriesColour);
  series_->setPointsVisible(true);
  series_->setMarkerSize(4);
  // Points are replaced as a whole; OpenGL would need a real display.
  series_->setUseOpenGL(false);
  bandLow_ = new QLineSeries(chart_);
  bandHigh_ = new QLineSeries(chart_);
  band_ = new QAreaSeries(bandHigh_, bandLow_);
  band_->setObjectName(QStringLiteral("chartBand"));
  band_->setBrush(QColor(46, 160, 67, 45));
  band_->setPen(QPen(QColor(46, 160, 67), 1, Qt::DashLine));
  chart_->addSeries(band_);
  chart_->addSeries(series_);

  timeAxis_ = new QDateTimeAxis(chart_);
  timeAxis_->setTickCount(5);
  timeAxis_->setFormat(QStringLiteral("dd.MM.yy HH:mm"));
  massAxis_ = new QValueAxis(chart_);
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(timeAxis_), static_cast<QAbstractAxis*>(massAxis_)}) {
    axis->setLabelsFont(small);
    // The title says what the axes show.
    axis->setTitleVisible(false);
  }
  chart_->addAxis(timeAxis_, Qt::AlignBottom);
  chart_->addAxis(massAxis_, Qt::AlignLeft);
  for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(band_), static_cast<QAbstractSeries*>(series_)}) {
    series->attachAxis(timeAxis_);
    series->attachAxis(massAxis_);
  }
  band_->hide();
  connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, &RecordChart::ZoomedTo);

  view_ = new ZoomableChartView(chart_, this);
  view_->setObjectName(QStringLiteral("chartView"));
  connect(view_, &ZoomableChartView::ResetRequested, this, &RecordChart::ResetZoom);

  resetZoom_ = new QPushButton(this);
  resetZoom_->setObjectName(QStringLiteral("btnChartResetZoom"));
  connect(resetZoom_, &QPushButton::clicked, this, &RecordChart::ResetZoom);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("btnChartSavePng"));
  saveDialog_ = new QFileDialog(this);
  saveDialog_->setObjectName(QStringLiteral("SaveChartDialog"));
  saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
  saveDialog_->setFileMode(QFileDialog::AnyFile);
  saveDialog_->setNameFilter(QStringLiteral("*.png"));
  saveDialog_->setDefaultSuffix(QStringLiteral("png"));
  connect(save_, &QPushButton::clicked, saveDialog_, qOverload<>(&QFileDialog::open));
  connect(saveDialog_, &QFileDialog::fileSelected, this, [this](const QString& chosen) {
    try {
      emit Saved(SaveAsPng(chosen));
    } catch (const std::exception& error) {
      emit SaveFailed(QString::fromUtf8(error.what()));
    }
  });

  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(resetZoom_);
  buttons->addWidget(save_);
  buttons->addStretch(1);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(view_, 1);
  row->addLayout(buttons);

  // Delivered on the worker's thread; shown on the window's. A result
  // queued for a chart already gone is dropped with it.
  worker_ = std::make_unique<ChartWorker>([this](ChartResult result) {
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)] { ShowResult(result); }, Qt::QueuedConnection);
  });
  ApplyLanguage();
}

RecordChart::~RecordChart() { worker_.reset(); }

void RecordChart::HaltReading() {
  if (worker_->Halt()) halted_ = true;
}

void RecordChart::ResumeReading() {
  if (!halted_) return;
  halted_ = false;
  Thin(zoom_);
}

void RecordChart::FollowResetsOf(const QAbstractItemModel& records) {
  connect(&records, &QAbstractItemModel::modelAboutToBeReset, this, &RecordChart::HaltReading);
  connect(&records, &QAbstractItemModel::modelReset, this, &RecordChart::ResumeReading);
}

void RecordChart::ForgetTable() {
  worker_->Halt();
  table_ = nullptr;
}

QWidget* RecordChart::View() const { return view_; }

QList<QPointF> RecordChart::Points() const { return series_->points(); }

QDateTime RecordChart::ShownFrom() const { return timeAxis_->min(); }

QDateTime RecordChart::ShownTo() const { return timeAxis_->max(); }

QString RecordChart::Title() const { return chart_->title(); }

bool RecordChart::BandShown() const { return band_->isVisible(); }

void RecordChart::ApplyLanguage() {
  resetZoom_->setText(WindowText(u"chartResetZoom"));
  save_->setText(WindowText(u"chartSave"));
  view_->setToolTip(WindowText(u"chartHint"));
  band_->setName(WindowText(u"chartBand"));
  UpdateTitle();
}

void RecordChart::UpdateTitle() {
  const bool empty = shown_.pointRows == 0;
  // Axes over nothing would only show placeholders.
  timeAxis_->setVisible(!empty);
  massAxis_->setVisible(!empty);
  if (empty) {
    chart_->setTitle(WindowText(u"chartEmpty"));
    return;
  }
  const QString& unit = shown_.unit;
  QString title = unit.isEmpty() ? WindowText(u"chartTitleNoUnit") : WindowText(u"chartTitle").arg(unit);
  if (shown_.otherUnitRows > 0) {
    QStringList others = shown_.otherUnits.mid(0, kUnitsNamed);
    if (shown_.otherUnits.size() > kUnitsNamed) others << QStringLiteral("…");
    title += WindowText(u"chartOtherUnits").arg(others.join(QStringLiteral(", "))).arg(shown_.otherUnitRows);
  }
  chart_->setTitle(title);
}

void RecordChart::ShowTable(const RecordTable& table, const ChartColumns& columns, const QString& wantedUnit,
                            const MassBand& band) {
  table_ = &table;
  columns_ = columns;
  wantedUnit_ = wantedUnit;
  massBand_ = band;
  zoom_.reset();
  Thin(zoom_);
}

int RecordChart::PixelColumns() const {
  const int plotWidth = static_cast<int>(chart_->plotArea().width());
  // Before the first layout the plot area is empty: the view's width is an
  // upper bound of it.
  return std::max(1, plotWidth > 0 ? plotWidth : view_->width());
}

void RecordChart::Thin(std::optional<ChartRange> range) {
  if (table_ == nullptr) return;
  halted_ = false;
  zoom_ = range;
  thinnedColumns_ = PixelColumns();
  worker_->Submit({++submittedGeneration_, table_, columns_, wantedUnit_, range, thinnedColumns_});
}

void RecordChart::ShowResult(const ChartResult& result) {
  // A newer change is on its way; this one would only flicker.
  if (result.generation != submittedGeneration_) return;
  shownGeneration_ = result.generation;
  shown_ = result.samples;
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(shown_.points.size()));
  for (const ChartPoint& point : shown_.points) {
    points.append(QPointF(static_cast<qreal>(AxisMsecs(point.moment)), point.net));
  }
  series_->replace(points);
  UpdateTitle();
  settingRange_ = true;
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(AxisMsecs(shown_.from)),
                      QDateTime::fromMSecsSinceEpoch(AxisMsecs(shown_.to)));
  FitMassAxis(shown_.points);
  settingRange_ = false;
  ShowBand(shown_.from, shown_.to);
  emit Drawn();
}

void RecordChart::FitMassAxis(const std::vector<ChartPoint>& points) {
  double lowest = 0;
  double highest = 1;
  if (!points.empty()) {
    const auto [low, high] =
        std::minmax_element(points.begin(), points.end(),
                            [](const ChartPoint& left, const ChartPoint& right) { return left.net < right.net; });
    lowest = low->net;
    highest = high->net;
  }
  // The band is part of the picture: a bound far from the points shows
  // where the points are not.
  if (massBand_.lowest) {
    lowest = std::min(lowest, *massBand_.lowest);
    highest = std::max(highest, *massBand_.lowest);
  }
  if (massBand_.highest) {
    lowest = std::min(lowest, *massBand_.highest);
    highest = std::max(highest, *massBand_.highest);
  }
  const double margin = highest > lowest ? (highest - lowest) * 0.05 : std::max(1.0, std::abs(highest) * 0.05);
  massAxis_->setRange(lowest - margin, highest + margin);
  massAxis_->applyNiceNumbers();
}

void RecordChart::ShowBand(std::int64_t from, std::int64_t to) {
  if (!massBand_.Set() || shown_.pointRows == 0) {
    band_->hide();
    return;
  }
  // A bound not set reaches the edge of the chart.
  const double lowest = massBand_.lowest.value_or(massAxis_->min());
  const double highest = massBand_.highest.value_or(massAxis_->max());
  const auto left = static_cast<qreal>(AxisMsecs(from));
  const auto right = static_cast<qreal>(AxisMsecs(to));
  bandLow_->replace(QList<QPointF>{{left, lowest}, {right, lowest}});
  bandHigh_->replace(QList<QPointF>{{left, highest}, {right, highest}});
  band_->show();
}

void RecordChart::ZoomedTo(const QDateTime& from, const QDateTime& to) {
  if (settingRange_ || table_ == nullptr) return;
  std::int64_t first = MomentOf(from);
  std::int64_t last = MomentOf(to);
  if (last - first < kNarrowestRange) {
    const std::int64_t middle = first + (last - first) / 2;
    first = middle - kNarrowestRange / 2;
    last = first + kNarrowestRange;
  }
  Thin(ChartRange{first, last});
}

void RecordChart::ResetZoom() { Thin(std::nullopt); }

void RecordChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Wider: more columns to fill; narrower: fewer points suffice.
  if (PixelColumns() != thinnedColumns_) Thin(zoom_);
}

QString RecordChart::SaveAsPng(const QString& chosenName) {
  const QString fileName = QFileInfo(chosenName).suffix().isEmpty() ? chosenName + QStringLiteral(".png") : chosenName;
  const QString shown = QDir::toNativeSeparators(fileName);
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    throw std::runtime_error(WindowText(u"chartSaveFailed").arg(shown, file.errorString()).toStdString());
  }
  QImageWriter writer(&file, "PNG");
  if (!writer.write(view_->grab().toImage())) {
    file.cancelWriting();
    throw std::runtime_error(WindowText(u"chartSaveFailed").arg(shown, writer.errorString()).toStdString());
  }
  if (!file.commit()) {
    throw std::runtime_error(WindowText(u"chartSaveFailed").arg(shown, file.errorString()).toStdString());
  }
  return fileName;
}
