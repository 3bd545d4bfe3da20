// The record table, its filter, its relabelling and the CSV export.
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <exception>

#include "bound_field_mark.h"
#include "checksum_file.h"
#include "csvexport.h"
#include "filter_expression.h"
#include "grid_csv_export.h"
#include "main_form.h"
#include "message_presenter.h"
#include "radio_group.h"
#include "record_formats.h"
#include "record_reading.h"
#include "record_relabel.h"
#include "record_table_model.h"
#include "ui_texts.h"

namespace {

ColumnTitles CurrentColumnTitles() {
  return {UiText(u"dateTime"), UiText(u"net"),    UiText(u"gross"), UiText(u"tare"), UiText(u"Nr"),
          UiText(u"userID"),   UiText(u"prodID"), UiText(u"unit"),  UiText(u"stb")};
}

StabilityTexts CurrentStabilityTexts() { return {UiText(u"Y").toStdString(), UiText(u"N").toStdString()}; }

}  // namespace

TMainForm::RecordTexts TMainForm::CurrentRecordTexts() { return {CurrentColumnTitles(), CurrentStabilityTexts()}; }

void TMainForm::RelabelRecords(const RecordTexts& before) {
  const RecordTexts after = CurrentRecordTexts();
  recordModel_->Reshape([&](RecordTable& table) {
    RelabelRecordTable(table, before.titles, after.titles, before.stability, after.stability);
  });
  if (filler_) filler_->UseStabilityTexts(after.stability);
}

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
}

bool TMainForm::RecordTableActive() const { return recordModel_->Table().Active(); }

void TMainForm::chbDataClick() {
  const FilterControls controls{chbDataOd->isChecked(), dtpDataOd->date(),   dtpCzasOd->time(),
                                chbDataDo->isChecked(), dtpDataDo->date(),   dtpCzasDo->time(),
                                leProdukt->text(),      leUzytkownik->text(), rgMasa->ItemIndex(),
                                leMasaOd->text(),       leMasaDo->text(),     leIDod->text(),
                                leIDdo->text()};
  const ColumnTitles titles = CurrentColumnTitles();
  const FilterColumnNames names{titles.dateTime, titles.net,       titles.gross,
                                titles.tare,     titles.productId, titles.userId};
  const BuiltFilter built = BuildFilterExpression(controls, names, UserLocale());
  MarkUnreadable(leMasaOd, built.massFromUnreadable, UiText(u"forbiddenCharInfo"));
  MarkUnreadable(leMasaDo, built.massToUnreadable, UiText(u"forbiddenCharInfo"));
  if (!RecordTableActive()) return;
  recordModel_->Reshape([&](RecordTable& table) {
    // A bound the field shows but the filter could not take lets no row
    // pass: the table never shows more than the fields ask for.
    if (built.PassesNothing()) {
      table.SetFilterPassingNothing(UiText(u"forbiddenCharInfo"));
    } else {
      table.SetFilter(built.expression, !built.expression.isEmpty(), UserLocale());
    }
    table.Refilter();
  });
  const RecordTable& table = recordModel_->Table();
  if (!built.PassesNothing() && !table.FilterError().isEmpty()) messages_.ShowError(table.FilterError());
  lbLiczbaRekordow->setText(QString::number(table.PassingCount()));
}

void TMainForm::btnCsvExportClick() {
  // Only the rows of a finished read make a file worth writing.
  if (!btnCsvExport->isEnabled()) return;
  SaveCSVDialog->open();
}

void TMainForm::ExportToFile(const QString& chosenName) {
  // The table may have changed while the dialog was open.
  if (!btnCsvExport->isEnabled()) return;
  const QString fileName = Csvexport::CsvFileName(chosenName);
  try {
    ExportGridToCsv(*DBGrid1, fileName);
    WriteChecksumFile(fileName);
  } catch (const std::exception& error) {
    StatusMessage->clear();
    messages_.ShowError(QString::fromLocal8Bit(error.what()));
    return;
  }
  StatusMessage->setText(
      WindowText(u"exported").arg(recordModel_->Table().PassingCount()).arg(QDir::toNativeSeparators(fileName)));
}
