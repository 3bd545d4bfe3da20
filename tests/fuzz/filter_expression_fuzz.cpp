#include <QLocale>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "filter_expression.h"
#include "fuzz_input.h"
#include "record_table.h"

// The record filter's expression as the user types it, and the expression
// built from the user's product and user texts, which must read back as
// the very texts the user gave.
namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

const std::vector<ColumnDef> kColumns = {{"RecID", ColumnType::Int64},      {"Data_Czas", ColumnType::DateTime},
                                         {"Netto", ColumnType::Double},     {"Brutto", ColumnType::Double},
                                         {"Tara", ColumnType::Double},      {"Produkt", ColumnType::Text16},
                                         {"Uzytkownik", ColumnType::Text16}};
const FilterColumnNames kNames = {"Data_Czas", "Netto", "Brutto", "Tara", "Produkt", "Uzytkownik"};

const RecordTable& Table(const QLocale& locale) {
  static RecordTable table = [&] {
    RecordTable built;
    built.DefineColumns(kColumns);
    for (int row = 0; row < 3; ++row) {
      built.BeginRow();
      if (row > 0) {
        built.SetCell(0, CellValue::Integer(row), locale);
        built.SetCell(2, CellValue::Real(row * 1.5, 2), locale);
        built.SetCell(5, CellValue::Text(row == 1 ? "P'1" : "ab%c"), locale);
      }
      built.PostRow();
    }
    built.Activate();
    return built;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefo::fuzzing::FuzzInput input(data, size);
  static const QLocale kLocales[] = {QLocale::c(), QLocale(QLocale::Polish, QLocale::Poland),
                                     QLocale(QLocale::English, QLocale::UnitedStates)};
  const QLocale& locale = kLocales[input.Byte() % 3];
  const auto product = input.Field();
  const auto user = input.Field();
  const auto typed = input.Rest();

  const FilterParse parse =
      ParseFilterExpression(QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())), kColumns, locale);
  if (parse.ok()) {
    for (const std::uint32_t row : RowsPassing(Table(locale), parse.conditions)) Require(row < 3, "a row of the table");
  }

  FilterControls controls;
  controls.product = QString::fromUtf8(product.data(), static_cast<qsizetype>(product.size()));
  controls.user = QString::fromUtf8(user.data(), static_cast<qsizetype>(user.size()));
  controls.massColumn = -1;
  const BuiltFilter built = BuildFilterExpression(controls, kNames, locale);
  const FilterParse back = ParseFilterExpression(built.expression, kColumns, locale);
  Require(back.ok(), "a built filter reads back");
  std::vector<std::string> texts;
  for (const QString& text : {controls.product, controls.user}) {
    if (!text.isEmpty()) texts.push_back(text.toStdString());
  }
  Require(back.conditions.size() == texts.size(), "one condition per text");
  for (std::size_t i = 0; i < texts.size(); ++i) Require(back.conditions[i].text == texts[i], "the very text");
  return 0;
}
