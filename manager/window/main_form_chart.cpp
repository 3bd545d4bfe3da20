// The chart under the grid: it follows the rows that pass the filter, in
// the unit the filter asks for, and says where a PNG of it went.
#include <QDir>
#include <QLabel>
#include <QTabWidget>

#include "chart_samples.h"
#include "main_form.h"
#include "message_presenter.h"
#include "record_chart.h"
#include "record_formats.h"
#include "record_table_model.h"
#include "statistics_panel.h"
#include "ui_texts.h"

QWidget* TMainForm::CreateChartTab() {
  recordChart_ = new RecordChart;
  recordChart_->setObjectName(QStringLiteral("recordChart"));
  connect(recordChart_, &RecordChart::Saved, this, [this](const QString& fileName) {
    StatusMessage->setText(WindowText(u"chartSaved").arg(QDir::toNativeSeparators(fileName)));
  });
  connect(recordChart_, &RecordChart::SaveFailed, this, [this](const QString& reason) {
    StatusMessage->clear();
    messages_.ShowError(reason);
  });
  return recordChart_;
}

void TMainForm::UpdateChart() {
  const RecordTable& table = recordModel_->Table();
  const ChartColumns columns{table.ColumnIndex(UiText(u"dateTime")), table.ColumnIndex(UiText(u"net")),
                             table.ColumnIndex(UiText(u"unit"))};
  // The chart's worker reads the rows; the window only hands it the job.
  recordChart_->ShowTable(table, columns, wantedUnit_, NetMassBand(table, columns.net, UserLocale()));
}

void TMainForm::FollowRecordsInChart() { recordChart_->FollowResetsOf(*recordModel_); }

void TMainForm::WhileRecordsChange(const std::function<void()>& change) {
  // Rows appended without a model reset: the chart's worker must not read
  // columns that grow meanwhile.
  recordChart_->HaltReading();
  statisticsPanel_->WhileTableChanges(change);
  recordChart_->ResumeReading();
}

void TMainForm::ApplyChartLanguage() {
  analysisTabs_->setTabText(analysisTabs_->indexOf(recordChart_), WindowText(u"chartTab"));
  recordChart_->ApplyLanguage();
}
