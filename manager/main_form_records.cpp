// Reading records into the table, the record filter and the CSV export.
#include "main_form.h"

void TMainForm::SetUpRecordTable() {}

void TMainForm::ResetRecordTable() {}

bool TMainForm::RecordTableActive() const { return false; }

void TMainForm::btnOdczytajClick() {}

void TMainForm::chbDataClick() {}

void TMainForm::btnCsvExportClick() {}

void TMainForm::HandleReadProgress(double) {}

void TMainForm::HandleReadStatus(int) {}
