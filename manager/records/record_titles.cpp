#include "record_titles.h"

const RecordWords& PolishRecordWords() {
  static const RecordWords words{
      {"Data_Czas", "Netto", "Brutto", "Tara", "Numer", "ID_uzytkownika", "ID_produktu", "Jednostka", "Stabilnosc"},
      "Tak",
      "Nie"};
  return words;
}

const RecordWords& EnglishRecordWords() {
  static const RecordWords words{
      {"Date_Time", "Net", "Gross", "Tare", "Number", "UserID", "ProductID", "Unit", "Stability"}, "Yes", "No"};
  return words;
}
