// Reading records into the table: the Read and Cancel buttons, the
// connection attempt, the library's notifications and the fill.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <exception>
#include <stdexcept>

#include "connect_attempt.h"
#include "main_form.h"
#include "message_presenter.h"
#include "record_table_model.h"
#include "scale_library.h"
#include "statistics_panel.h"
#include "stored_records.h"
#include "ui_texts.h"
#include "window_memory.h"

namespace {

// Rows stored between two turns of the event loop: small enough that the
// window keeps repainting, large enough that a million rows take few turns.
constexpr std::int64_t kFillBatch = 20'000;

// The last progress position queued to the window. The library reports
// every record line; only a change of the bar's position is worth a queued
// call. Written by the listener thread, reset by the window before a read.
std::atomic<int> queuedPercent{-1};

// The library's callbacks run on its listener thread: they only queue their
// value for the window and return at once.
void OnReadProgress(double fraction) {
  const int percent = ProgressPercent(fraction);
  if (queuedPercent.exchange(percent) == percent) return;
  TMainForm* form = MainForm;
  QMetaObject::invokeMethod(
      form, [form, fraction] { form->HandleReadProgress(fraction); }, Qt::QueuedConnection);
}

void OnReadStatus(int status) {
  TMainForm* form = MainForm;
  QMetaObject::invokeMethod(
      form, [form, status] { form->HandleReadStatus(status); }, Qt::QueuedConnection);
}

}  // namespace

bool TMainForm::ReadInProgress() const {
  return readPhase_ == ReadPhase::Connecting || readPhase_ == ReadPhase::Reading || readPhase_ == ReadPhase::Parsing;
}

void TMainForm::UpdateReadControls() {
  const bool inProgress = ReadInProgress();
  // The library is busy while a connection attempt or a fill still runs,
  // also one the user has cancelled.
  const bool libraryBusy = (connectAttempt_ && connectAttempt_->Running()) || filler_;
  btnOdczytaj->setEnabled(!inProgress && !libraryBusy);
  btnArchiwum->setEnabled(!inProgress && !libraryBusy && !ArchiveViewBusy());
  btnStop->setVisible(inProgress);
  btnCsvExport->setEnabled(tableComplete_ && !inProgress && !filler_);
}

void TMainForm::SetReadPhase(ReadPhase phase) {
  readPhase_ = phase;
  if (phase != ReadPhase::Reading) StopArrivals();
  StatusPanel0->setToolTip(QString());
  ShowReadPhase();
  UpdateReadControls();
}

void TMainForm::ShowReadPhase() {
  switch (readPhase_) {
    case ReadPhase::Idle:
      SetPhaseText(QString());
      break;
    case ReadPhase::Connecting:
      SetPhaseText(WindowText(u"connecting"));
      break;
    case ReadPhase::Reading:
      SetPhaseText(UiText(u"reading"));
      break;
    case ReadPhase::Parsing:
      SetPhaseText(UiText(u"parse"));
      break;
    case ReadPhase::Finished:
      SetPhaseText(UiText(u"success"));
      break;
    case ReadPhase::Failed:
      SetPhaseText(UiText(u"error"));
      break;
    case ReadPhase::Cancelled:
      SetPhaseText(WindowText(u"cancelled"));
      break;
  }
}

void TMainForm::btnOdczytajClick() {
  if (!btnOdczytaj->isEnabled()) return;
  ExpectedRecords = 0;
  // The read replaces an archive view still loading.
  CancelArchiveView();
  SetReadPhase(ReadPhase::Connecting);
  StatusMessage->clear();
  ApplyDeviceSettings();
  // Its message box may have let the user cancel.
  if (readPhase_ != ReadPhase::Connecting) return;
  try {
    // Connect may take long on an address that does not answer: off this thread.
    connectAttempt_ = std::make_unique<ConnectAttempt>(*static_cast<CZEFODeviceInterface*>(ScaleInterface), this);
  } catch (const std::exception& error) {
    FailRead(QString::fromLocal8Bit(error.what()));
    messages_.ShowError(QString::fromLocal8Bit(error.what()));
    return;
  }
  connect(connectAttempt_.get(), &ConnectAttempt::Finished, this, &TMainForm::ConnectFinished);
  UpdateReadControls();
}

void TMainForm::ConnectFinished(bool connected, const QString& reason) {
  // This runs inside the attempt's own signal: it goes once that is over
  // (its thread has ended already).
  connectAttempt_.release()->deleteLater();
  if (readPhase_ != ReadPhase::Connecting) {
    // Cancelled meanwhile: the connection that came too late is closed again.
    if (connected) ScaleInterface->Disconnect();
    UpdateReadControls();
    return;
  }
  if (!connected) {
    FailRead(reason);
    ShowReadFailure(UiText(u"connErr"), reason);
    return;
  }
  SetReadPhase(ReadPhase::Reading);
  queuedPercent.store(-1);
  try {
    // Without a listener no notification would ever end the read.
    if (ScaleInterface->ReadAlibi(&OnReadProgress, &OnReadStatus)) return;
    const QString why = FromLibrary(ScaleInterface->GetParameter("lasterror"));
    FailRead(why);
    ShowReadFailure(UiText(u"connErr"), why);
  } catch (const std::exception& error) {
    FailRead(QString::fromLocal8Bit(error.what()));
    messages_.ShowError(QString::fromLocal8Bit(error.what()));
  }
}

void TMainForm::btnStopClick() {
  switch (readPhase_) {
    case ReadPhase::Connecting:
      // Connect cannot be broken off; its result is dropped when it comes.
      SetReadPhase(ReadPhase::Cancelled);
      break;
    case ReadPhase::Reading: {
      ScaleInterface->StopListener();
      ScaleInterface->Disconnect();
      SetReadPhase(ReadPhase::Cancelled);
      // The records that arrived before the stop are shown.
      const std::int64_t stored = ExpectedRecords > 0 ? StoredRecordCount(*ScaleInterface, ExpectedRecords) : 0;
      if (stored > 0 && recordModel_->Table().ColumnCount() >= kRecordPositions) FillRecords(stored);
      break;
    }
    case ReadPhase::Parsing:
      filler_.reset();
      ScaleInterface->Disconnect();
      SetReadPhase(ReadPhase::Cancelled);
      chbDataClick();
      break;
    default:
      break;
  }
}

void TMainForm::HandleReadProgress(double fraction) { ProgressBar1->setValue(ProgressPercent(fraction)); }

void TMainForm::HandleReadStatus(int status) {
  // What comes after the read has ended (failed, cancelled) is stale.
  if (readPhase_ != ReadPhase::Reading && readPhase_ != ReadPhase::Parsing) return;
  try {
    switch (status) {
      case kAlibiHeaderComplete:
        if (readPhase_ == ReadPhase::Reading) ShowDeviceInfo();
        break;
      case kAlibiListingComplete:
        if (readPhase_ == ReadPhase::Reading) {
          SetReadPhase(ReadPhase::Parsing);
          ProgressBar1->setValue(0);
          FillRecords(ExpectedRecords);
        } else {
          SetReadPhase(ReadPhase::Finished);
          ProgressBar1->setValue(0);
          ScaleInterface->Disconnect();
        }
        break;
      case kAlibiFailed: {
        const QString why = FromLibrary(ScaleInterface->GetParameter("lasterror"));
        FailRead(why);
        ShowReadFailure(UiText(u"noAns"), why);
        break;
      }
      default:
        break;
    }
  } catch (const std::exception& error) {
    FailRead(QString::fromLocal8Bit(error.what()));
  }
}

void TMainForm::SizeColumns() {
  // Sized from the rows in view (Qt samples a bounded number), not all of them.
  const QList<int> widths = WindowMemory::KeptColumnWidths(recordModel_->columnCount());
  if (widths.isEmpty()) {
    DBGrid1->resizeColumnsToContents();
  } else {
    for (int column = 0; column < widths.size(); ++column) DBGrid1->setColumnWidth(column, widths[column]);
  }
}

void TMainForm::FailRead(const QString& reason) {
  filler_.reset();
  // What a failed read shows comes from its fill only, never from the rows
  // shown while it ran: those are not in the listing's order.
  if (arriving_) DropRows();
  // The read is over before anything else can run (a message box's event
  // loop included): later notifications of this read are stale.
  SetReadPhase(ReadPhase::Failed);
  StatusPanel0->setToolTip(reason);
  ScaleInterface->StopListener();
  ScaleInterface->Disconnect();
  // Rows stored before the failure are shown and counted.
  chbDataClick();
}

void TMainForm::ShowReadFailure(const QString& what, const QString& reason) {
  QString text = what;
  if (!reason.isEmpty()) text += u'\n' + reason;
  messages_.Show(UiText(u"error"), text, MessagePresenter::Icon::Information);
}

void TMainForm::ShowDeviceInfo() {
  const DeviceInfo info = ScaleInterface->GetDeviceInfo();
  lbTyp->setText(FromScale(info.type));
  lbDataProdukcji->setText(FromScale(info.productionDate));
  lbNrSeryjny->setText(QString::number(info.serialNumber));
  FitSettingsPanel();
  const QString header = FromScale(info.info5);
  if (header.isEmpty()) {
    const QString why = QStringLiteral("the listing has no column header");
    FailRead(why);
    ShowReadFailure(UiText(u"connErr"), why);
    return;
  }
  ExpectedRecords = ScaleInterface->GetAlibiRecordCount();
  lbLiczbaRekordow->setText(QString::number(ExpectedRecords));
  if (ExpectedRecords > 0) {
    BuildColumns(header);
    StartArrivals();
  }
}

void TMainForm::BuildColumns(const QString& headerLine) {
  tableComplete_ = false;
  recordModel_->Reshape([&](RecordTable& table) {
    table.DefineColumns(::BuildColumns(headerLine, CurrentRecordTexts().titles));
    table.Activate();
  });
  FillUnitList();
}

void TMainForm::FillRecords(std::int64_t count) {
  if (count > 0 && (!RecordTableActive() || recordModel_->Table().ColumnCount() < kRecordPositions)) {
    throw std::runtime_error("the record table has no columns for the records");
  }
  // The rows shown while the read ran give way to the records in the
  // listing's order; the view stays empty until the filter runs at the end.
  DropRows();
  // The filler reserves room for the rows to come.
  WhileRecordsChange([&] {
    filler_ = std::make_shared<RecordFiller>(*ScaleInterface, recordModel_->TableForAppending(), count,
                                             CurrentRecordTexts().stability, UserLocale(), ScaleTextEncoding());
  });
  UpdateReadControls();
  ContinueFill();
}

void TMainForm::ContinueFill() {
  if (!filler_) return;
  try {
    WhileRecordsChange([this] { filler_->FillSome(kFillBatch); });
    HandleReadProgress(filler_->Fraction());
    if (!filler_->Done()) {
      QTimer::singleShot(0, this, &TMainForm::ContinueFill);
      return;
    }
    FinishFill();
  } catch (const std::exception& error) {
    FailRead(QString::fromLocal8Bit(error.what()));
  }
}

void TMainForm::FinishFill() {
  const std::int64_t unreadable = filler_->Unreadable();
  const QString lastError = QString::fromStdString(filler_->LastError());
  filler_.reset();
  if (readPhase_ == ReadPhase::Cancelled) {
    // The records kept after a cancel are not the whole memory.
    ProgressBar1->setValue(0);
    UpdateReadControls();
    FillUnitList();
    chbDataClick();
    return;
  }
  tableComplete_ = RecordTableActive();
  FillUnitList();
  chbDataClick();
  SizeColumns();
  HandleReadStatus(kAlibiListingComplete);
  ArchiveFinishedRead();
  if (unreadable > 0) {
    // The other records are in the table; the user learns what is missing.
    StatusPanel0->setToolTip(lastError);
    messages_.Show(UiText(u"error"),
                   QStringLiteral("%1: %2").arg(UiText(u"readErr")).arg(unreadable) + u'\n' + lastError,
                   MessagePresenter::Icon::Warning);
  }
}
