// Reading records into the table, the record filter and the CSV export.
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <atomic>
#include <exception>
#include <stdexcept>

#include "csvexport.h"
#include "grid_csv_export.h"
#include "filter_expression.h"
#include "main_form.h"
#include "scale_library.h"
#include "message_presenter.h"
#include "radio_group.h"
#include "record_formats.h"
#include "record_reading.h"
#include "record_table_model.h"
#include "ui_texts.h"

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
  QMetaObject::invokeMethod(form, [form, fraction] { form->HandleReadProgress(fraction); }, Qt::QueuedConnection);
}

void OnReadStatus(int status) {
  TMainForm* form = MainForm;
  QMetaObject::invokeMethod(form, [form, status] { form->HandleReadStatus(status); }, Qt::QueuedConnection);
}

ColumnTitles CurrentColumnTitles() {
  return {UiText(u"dateTime"), UiText(u"net"),    UiText(u"gross"), UiText(u"tare"), UiText(u"Nr"),
          UiText(u"userID"),   UiText(u"prodID"), UiText(u"unit"),  UiText(u"stb")};
}

}  // namespace

void TMainForm::SetUpRecordTable() {
  recordModel_ = new RecordTableModel(this);
  DBGrid1->setModel(recordModel_);
  SaveCSVDialog = new QFileDialog(this);
  SaveCSVDialog->setObjectName(QStringLiteral("SaveCSVDialog"));
  SaveCSVDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveCSVDialog->setFileMode(QFileDialog::AnyFile);
  SaveCSVDialog->setNameFilter(QStringLiteral("*.csv"));
  SaveCSVDialog->setOption(QFileDialog::DontConfirmOverwrite);
  connect(SaveCSVDialog, &QFileDialog::fileSelected, this, &TMainForm::ExportToFile);
}

void TMainForm::ResetRecordTable() {
  recordModel_->Reshape([](RecordTable& table) { table.DefineColumns({{QStringLiteral(" "), ColumnType::Text16}}); });
  if (filler_) {
    // The rows being filled are gone with their columns; the read ends once
    // the window has its new texts.
    filler_.reset();
    QTimer::singleShot(0, this, [this] { FailRead(QStringLiteral("the record table was reset during the read")); });
  }
}

bool TMainForm::RecordTableActive() const { return recordModel_->Table().Active(); }

void TMainForm::SetReadPhase(ReadPhase phase) {
  readPhase_ = phase;
  switch (phase) {
    case ReadPhase::Idle: SetPhaseText(QString()); break;
    case ReadPhase::Reading: SetPhaseText(UiText(u"reading")); break;
    case ReadPhase::Parsing: SetPhaseText(UiText(u"parse")); break;
    case ReadPhase::Finished: SetPhaseText(UiText(u"success")); break;
    case ReadPhase::Failed: SetPhaseText(UiText(u"error")); break;
  }
  StatusPanel0->setToolTip(QString());
}

void TMainForm::btnOdczytajClick() {
  try {
    ExpectedRecords = 0;
    SetReadPhase(ReadPhase::Reading);
    btnOdczytaj->setEnabled(false);
    ApplyDeviceSettings();
    CZEFODeviceInterface* device = ScaleInterface;
    if (!device->Connect()) {
      ShowConnectionError(FromLibrary(device->GetParameter("lasterror")));
      FailRead(QString());
      return;
    }
    queuedPercent.store(-1);
    // Without a listener no notification would ever end the read.
    if (!ScaleInterface->ReadAlibi(&OnReadProgress, &OnReadStatus)) FailRead(QStringLiteral("the read did not start"));
  } catch (const std::exception& error) {
    messages_.ShowError(QString::fromUtf8(error.what()));
    FailRead(QString::fromUtf8(error.what()));
  }
}

void TMainForm::HandleReadProgress(double fraction) { ProgressBar1->setValue(ProgressPercent(fraction)); }

void TMainForm::HandleReadStatus(int status) {
  try {
    switch (status) {
      case kAlibiHeaderComplete:
        ShowDeviceInfo();
        break;
      case kAlibiListingComplete:
        if (readPhase_ == ReadPhase::Reading) {
          SetReadPhase(ReadPhase::Parsing);
          ProgressBar1->setValue(0);
          FillRecords();
        } else if (readPhase_ == ReadPhase::Parsing) {
          SetReadPhase(ReadPhase::Finished);
          ProgressBar1->setValue(0);
          ScaleInterface->Disconnect();
        }
        break;
      case kAlibiFailed:
        FailRead(QString());
        break;
      default:
        break;
    }
  } catch (const std::exception& error) {
    FailRead(QString::fromUtf8(error.what()));
  }
}

void TMainForm::FailRead(const QString& reason) {
  filler_.reset();
  SetReadPhase(ReadPhase::Failed);
  StatusPanel0->setToolTip(reason);
  btnOdczytaj->setEnabled(true);
  ScaleInterface->Disconnect();
}

void TMainForm::ShowConnectionError(const QString& reason) {
  QString text = UiText(u"connErr");
  if (!reason.isEmpty()) text += u'\n' + reason;
  messages_.Show(UiText(u"error"), text, MessagePresenter::Icon::Information);
}

void TMainForm::ShowDeviceInfo() {
  const DeviceInfo info = ScaleInterface->GetDeviceInfo();
  lbTyp->setText(FromLibrary(info.type));
  lbDataProdukcji->setText(FromLibrary(info.productionDate));
  lbNrSeryjny->setText(QString::number(info.serialNumber));
  const QString header = FromLibrary(info.info5);
  if (header.isEmpty()) {
    ShowConnectionError(QString());
    FailRead(QStringLiteral("the listing has no column header"));
    return;
  }
  ExpectedRecords = ScaleInterface->GetAlibiRecordCount();
  lbLiczbaRekordow->setText(QString::number(ExpectedRecords));
  if (ExpectedRecords > 0) BuildColumns(header);
}

void TMainForm::BuildColumns(const QString& headerLine) {
  recordModel_->Reshape([&](RecordTable& table) {
    table.DefineColumns(::BuildColumns(headerLine, CurrentColumnTitles()));
    table.Activate();
  });
}

void TMainForm::FillRecords() {
  if (ExpectedRecords > 0 && (!RecordTableActive() || recordModel_->Table().ColumnCount() < kRecordPositions)) {
    throw std::runtime_error("the record table has no columns for the records");
  }
  // The view keeps showing the rows it had until the filter runs at the end.
  filler_ = std::make_shared<RecordFiller>(*ScaleInterface, recordModel_->TableForAppending(), ExpectedRecords,
                                           StabilityTexts{UiText(u"Y").toStdString(), UiText(u"N").toStdString()},
                                           UserLocale());
  ContinueFill();
}

void TMainForm::ContinueFill() {
  if (!filler_) return;
  try {
    filler_->FillSome(kFillBatch);
    HandleReadProgress(filler_->Fraction());
    if (!filler_->Done()) {
      QTimer::singleShot(0, this, &TMainForm::ContinueFill);
      return;
    }
    FinishFill();
  } catch (const std::exception& error) {
    FailRead(QString::fromUtf8(error.what()));
  }
}

void TMainForm::FinishFill() {
  const std::int64_t unreadable = filler_->Unreadable();
  const QString lastError = QString::fromStdString(filler_->LastError());
  filler_.reset();
  btnCsvExport->setEnabled(true);
  btnOdczytaj->setEnabled(true);
  chbDataClick();
  // Sized from the rows in view (Qt samples a bounded number), not all of them.
  DBGrid1->resizeColumnsToContents();
  HandleReadStatus(kAlibiListingComplete);
  if (unreadable > 0) {
    // The other records are in the table; the user learns what is missing.
    StatusPanel0->setToolTip(lastError);
    messages_.Show(UiText(u"error"), QStringLiteral("%1: %2").arg(UiText(u"readErr")).arg(unreadable) + u'\n' + lastError,
                   MessagePresenter::Icon::Warning);
  }
}

void TMainForm::chbDataClick() {
  if (!RecordTableActive()) return;
  const FilterControls controls{chbDataOd->isChecked(), dtpDataOd->date(),   dtpCzasOd->time(),
                                chbDataDo->isChecked(), dtpDataDo->date(),   dtpCzasDo->time(),
                                leProdukt->text(),      leUzytkownik->text(), rgMasa->ItemIndex(),
                                leMasaOd->text(),       leMasaDo->text(),     leIDod->text(),
                                leIDdo->text()};
  const ColumnTitles titles = CurrentColumnTitles();
  const FilterColumnNames names{titles.dateTime, titles.net,       titles.gross,
                                titles.tare,     titles.productId, titles.userId};
  const BuiltFilter built = BuildFilterExpression(controls, names, UserLocale());
  for (int bound = 0; bound < built.invalidMassBounds; ++bound) messages_.ShowPlain(UiText(u"forbiddenCharInfo"));
  recordModel_->Reshape([&](RecordTable& table) {
    table.SetFilter(built.expression, !built.expression.isEmpty(), UserLocale());
    table.Refilter();
  });
  const RecordTable& table = recordModel_->Table();
  if (!table.FilterError().isEmpty()) {
    messages_.ShowError(table.FilterError());
  }
  lbLiczbaRekordow->setText(QString::number(table.PassingCount()));
}

void TMainForm::btnCsvExportClick() { SaveCSVDialog->open(); }

void TMainForm::ExportToFile(const QString& chosenName) {
  try {
    ExportGridToCsv(*DBGrid1, Csvexport::CsvFileName(chosenName));
  } catch (const std::exception& error) {
    messages_.ShowError(QString::fromUtf8(error.what()));
  }
}
