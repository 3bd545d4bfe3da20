#ifndef ZEFO_MANAGER_RECORD_TITLES_H
#define ZEFO_MANAGER_RECORD_TITLES_H

#include <string>

#include "header_columns.h"

// The record columns' names and the stability cell's words in each of the
// manager's languages, as UTF-8; the manager's text table takes them from
// here.
struct RecordWords {
  RecordTitles titles;
  std::string yes, no;
};

const RecordWords& PolishRecordWords();
const RecordWords& EnglishRecordWords();

#endif
