// The records of a running read, shown while it runs: every half second the
// rows the library has stored join the table, and the status line says how
// many arrived and how fast. The final fill replaces them in the listing's
// order.
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "arriving_records.h"
#include "grid_place_keeper.h"
#include "main_form.h"
#include "record_table_model.h"
#include "statistics_panel.h"
#include "ui_texts.h"

namespace {

constexpr std::chrono::milliseconds kArrivalInterval{500};
// Rows appended per look: a slow machine still repaints between two.
constexpr std::int64_t kArrivalBatch = 50'000;

}  // namespace

void TMainForm::StartArrivals() {
  if (arrivalTimer_ == nullptr) {
    arrivalTimer_ = new QTimer(this);
    arrivalTimer_->setObjectName(QStringLiteral("arrivalTimer"));
    connect(arrivalTimer_, &QTimer::timeout, this, &TMainForm::ShowArrivedRecords);
  }
  arriving_ = std::make_shared<ArrivingRecords>(*ScaleInterface, ExpectedRecords, ScaleTextEncoding());
  readStart_ = std::chrono::steady_clock::now();
  // The filter the fields show applies to the rows to come; a filter the
  // new columns cannot take is reported once, here.
  chbDataClick();
  lbLiczbaRekordow->setText(QString::number(ExpectedRecords));
  arrivalTimer_->start(kArrivalInterval);
}

void TMainForm::StopArrivals() {
  if (arrivalTimer_ != nullptr) arrivalTimer_->stop();
  arriving_.reset();
}

void TMainForm::ShowArrivedRecords() {
  if (!arriving_ || readPhase_ != ReadPhase::Reading) return;
  std::int64_t appended = 0;
  WhileRecordsChange([&] {
    appended = arriving_->AppendNew(recordModel_->TableForAppending(), CurrentRecordTexts().stability, UserLocale(),
                                    kArrivalBatch);
  });
  if (appended > 0) {
    placeKeeper_->Remember();
    recordModel_->Reshape([](RecordTable& table) { table.Refilter(); });
    placeKeeper_->Restore();
    UpdateChart();
  }
  const double seconds =
      std::max(0.001, std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart_).count());
  const std::int64_t received = arriving_->Received();
  StatusMessage->setText(
      WindowText(u"rowsArriving").arg(received).arg(static_cast<qint64>(static_cast<double>(received) / seconds)));
}

void TMainForm::DropRows() {
  recordModel_->Reshape([](RecordTable& table) {
    const int column = table.SortColumn();
    const SortOrder order = table.Order();
    table.DefineColumns(table.Columns());
    table.Activate();
    table.SortBy(column, order);
    table.Refilter();
  });
  UpdateChart();
}
