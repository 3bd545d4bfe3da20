#include "ui_texts.h"

#include "record_titles.h"

namespace {

const char kKeyString[] =
    "NoDLLExec#error#success#parse#reading#connErr#noAns#readErr#forbiddenCharInfo#forbiddenChar#"
    "failDevSet#failRegSave#Y#N#dateTime#Nr#userID#prodID#net#gross#tare#unit#stb#filterHeader#"
    "dateTimeHeader#mass#from#to#database#prod#user#settings#read#nrOfRecs#devInfo#type#nrSer#"
    "prodDate#exportToCSV#conn#connKinds#baudrate#bits#parity#saveSet#ipAdrr#refresh";

const TextTable* currentTexts = nullptr;

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

struct WindowTextEntry {
  const char16_t* key;
  const char16_t* polish;
  const char16_t* english;
};

const WindowTextEntry kWindowTexts[] = {
    {u"connecting", u"Łączenie…", u"Connecting…"},
    {u"cancel", u"Anuluj", u"Cancel"},
    {u"cancelled", u"Anulowano", u"Cancelled"},
    {u"exported", u"Zapisano wierszy: %1 do pliku %2", u"%1 rows written to %2"},
    {u"forExcel", u"CSV dla Excela", u"CSV for Excel"},
    {u"spreadsheetSafe", u"Bez formuł", u"Spreadsheet-safe"},
    {u"spreadsheetSafeTip", u"Tekst zaczynający się od =, +, -, @ zapisywany z ' na początku",
     u"Texts beginning with =, +, -, @ are written with a leading '"},
    {u"scaleEncoding", u"Kodowanie tekstów wagi", u"Scale text encoding"},
    {u"usbDetectionFailed", u"Nie udało się wykryć urządzeń USB:", u"USB devices could not be detected:"},
    {u"serialDetectionFailed", u"Nie udało się wykryć portów COM:", u"COM ports could not be detected:"},
    {u"allUnits", u"każda", u"any"},
    {u"mixedUnits", u"Odczyt zawiera kilka jednostek: wybierz jedną, aby granice masy dotyczyły jednej jednostki.",
     u"The read holds several units: choose one, so that the mass bounds apply to one unit."},
    {u"clearFilters", u"Wyczyść filtry", u"Clear filters"},
    {u"rowsArriving", u"Odebrano rekordów: %1 (%2 na sekundę)", u"%1 records received (%2 per second)"},
    {u"rowsCopied", u"Skopiowano wierszy: %1", u"%1 rows copied"},
    {u"settingsSaved", u"Zapisano ustawienia połączenia %1", u"Connection settings saved: %1"},
    {u"archived", u"Zarchiwizowano nowych rekordów: %1, znanych już: %2", u"%1 new records archived, %2 already known"},
    {u"archiveConflicts", u", innych niż zarchiwizowane (konflikty): %1",
     u", %1 differing from the archived ones (conflicts)"},
    {u"archiveFailed", u"Nie udało się zarchiwizować rekordów.", u"The records could not be archived."},
    {u"archiving", u"Archiwizowanie rekordów…", u"Archiving the records…"},
    {u"archiveButton", u"Archiwum", u"Archive"},
    {u"archiveView", u"Archiwum rekordów", u"Record archive"},
    {u"chooseArchivedScale", u"Wybierz wagę, której zarchiwizowane rekordy pokazać:",
     u"Choose the scale whose archived records to show:"},
    {u"archivedScale", u"%1 nr %2: rekordów %3, ostatni import %4", u"%1 no. %2: %3 records, last import %4"},
    {u"archivedScaleConflicts", u", konfliktów: %1", u", %1 conflicts"},
    {u"showArchive", u"Pokaż", u"Show"},
    {u"archiveOpening", u"Otwieranie archiwum…", u"Opening the archive…"},
    {u"archiveLoading", u"Wczytywanie archiwum wagi %1 nr %2…", u"Loading the archive of %1 no. %2…"},
    {u"archiveShown", u"Archiwum wagi %1 nr %2: rekordów %3 (nie jest to odczyt z wagi)",
     u"Archive of %1 no. %2: %3 records (not a read from the scale)"},
    {u"archiveShownConflicts", u", konfliktów: %1 (kolumna „%2”)", u", %1 conflicts (column \"%2\")"},
    {u"archiveShownUnreadable", u", nieczytelnych: %1", u", %1 unreadable"},
    {u"archiveEmpty", u"Archiwum nie zawiera jeszcze rekordów: trafiają do niego po każdym udanym odczycie.",
     u"The archive holds no records yet: they are archived after every successful read."},
    {u"archiveOpenFailed", u"Nie udało się otworzyć archiwum.", u"The archive could not be opened."},
    {u"conflictColumn", u"Konflikt", u"Conflict"},
    {u"conflictMark", u"różni się", u"differs"},
    {u"statistics", u"Statystyka", u"Statistics"},
    {u"statsUnit", u"Jednostka", u"Unit"},
    {u"statsNoUnit", u"(bez jednostki)", u"(no unit)"},
    {u"statsCount", u"Liczba", u"Count"},
    {u"statsSum", u"Suma netto", u"Net sum"},
    {u"statsMean", u"Średnia", u"Mean"},
    {u"statsMinimum", u"Minimum", u"Minimum"},
    {u"statsMaximum", u"Maksimum", u"Maximum"},
    {u"statsDeviation", u"Odch. std. (n−1)", u"Std. dev. (n−1)"},
    {u"statsDeviationTip",
     u"Odchylenie standardowe z próby: pierwiastek z sumy kwadratów odchyleń od średniej podzielonej przez liczbę mas "
     u"pomniejszoną o jeden. Dla pojedynczej masy nie jest określone.",
     u"Sample standard deviation: the square root of the sum of squared deviations from the mean, divided by the "
     u"count minus one. There is none for a single mass."},
    {u"statsGroupBy", u"Grupuj według:", u"Group by:"},
    {u"statsProduct", u"Produkt", u"Product"},
    {u"statsUser", u"Użytkownik", u"User"},
    {u"statsComputing", u"Obliczanie…", u"Computing…"},
    {u"statsTip", u"Masy netto wierszy widocznych po filtrze, osobno dla każdej jednostki",
     u"Net masses of the rows that pass the filter, each unit on its own"},
    {u"chartTab", u"Wykres", u"Chart"},
    {u"chartTitle", u"Masa netto [%1] w czasie", u"Net mass [%1] over time"},
    {u"chartTitleNoUnit", u"Masa netto w czasie", u"Net mass over time"},
    {u"chartOtherUnits", u"; pominięte rekordy w innych jednostkach (%1): %2",
     u"; records in other units (%1) left out: %2"},
    {u"chartEmpty", u"Brak rekordów do narysowania", u"No records to draw"},
    {u"chartBand", u"Granice masy", u"Mass bounds"},
    {u"chartResetZoom", u"Cały zakres", u"Reset zoom"},
    {u"chartSave", u"Zapisz jako PNG", u"Save as PNG"},
    {u"chartHint", u"Przeciągnij myszą, aby powiększyć okres; prawy przycisk wraca do całego zakresu.",
     u"Drag over a period to zoom in; a right click goes back to the whole range."},
    {u"chartSaved", u"Zapisano wykres do pliku %1", u"Chart saved to %1"},
    {u"chartSaveFailed", u"Nie udało się zapisać wykresu do pliku %1: %2. Wybierz inny folder lub nazwę.",
     u"The chart could not be saved to %1: %2. Choose another folder or name."},
};

}  // namespace

const QStringList& TextKeys() {
  static const QStringList keys = QString::fromLatin1(kKeyString).split(QLatin1Char('#'));
  return keys;
}

const TextTable& PolishTexts() {
  const RecordWords& words = PolishRecordWords();
  static const TextTable texts = {
      QStringLiteral("Nie znaleziono ZEFOScale.dll. Program zostanie zakończony."),
      QStringLiteral("Błąd!"),
      QStringLiteral("Sukces!"),
      QStringLiteral("Parsowanie"),
      QStringLiteral("Odczyt"),
      QStringLiteral("Nie udało się połączyć!"),
      QStringLiteral("Pusta odpowiedź."),
      QStringLiteral("Błąd odczytu danych"),
      QStringLiteral("W tym polu można wprowadzać tylko cyfry i znak dziesiętny."),
      QStringLiteral("Nieprawidłowy znak"),
      QStringLiteral("Błąd ustawień urządzenia."),
      QStringLiteral("Błąd zapisu ustawień do rejestru"),
      Utf8(words.yes),
      Utf8(words.no),
      Utf8(words.titles.dateTime),
      Utf8(words.titles.number),
      Utf8(words.titles.userId),
      Utf8(words.titles.productId),
      Utf8(words.titles.net),
      Utf8(words.titles.gross),
      Utf8(words.titles.tare),
      Utf8(words.titles.unit),
      Utf8(words.titles.stability),
      QStringLiteral("Filtrowanie rekordów:"),
      QStringLiteral("Data i czas:"),
      QStringLiteral("Masa:"),
      QStringLiteral("od"),
      QStringLiteral("do"),
      QStringLiteral("Bazy danych:"),
      QStringLiteral("Produkt:"),
      QStringLiteral("Użytkownik:"),
      QStringLiteral("Ustawienia"),
      QStringLiteral("Odczytaj"),
      QStringLiteral("Liczba znalezionych rekordów:"),
      QStringLiteral("Informacje o urządzeniu:"),
      QStringLiteral("Typ:"),
      QStringLiteral("Nr seryjny:"),
      QStringLiteral("Data produkcji:"),
      QStringLiteral("Eksport do CSV"),
      QStringLiteral("Połączenie"),
      QStringLiteral("Rodzaj:"),
      QStringLiteral("Prędkość"),
      QStringLiteral("Ilość bitów"),
      QStringLiteral("Parzystość"),
      QStringLiteral("Zapisz Ustawienia"),
      QStringLiteral("Adres IP"),
      QStringLiteral("Wykryj porty COM i USB"),
  };
  return texts;
}

const TextTable& EnglishTexts() {
  const RecordWords& words = EnglishRecordWords();
  static const TextTable texts = {
      QStringLiteral("ZEFOScale.dll not found. Program will be terminated."),
      QStringLiteral("Error!"),
      QStringLiteral("Success!"),
      QStringLiteral("Parsing"),
      QStringLiteral("Reading"),
      QStringLiteral("Couldn't connect!"),
      QStringLiteral("No answer"),
      QStringLiteral("Error reading data"),
      QStringLiteral("This field accepts only digits and decimal character"),
      QStringLiteral("Wrong character"),
      QStringLiteral("failed to set device"),
      QStringLiteral("Failed to save settings in registry"),
      Utf8(words.yes),
      Utf8(words.no),
      Utf8(words.titles.dateTime),
      Utf8(words.titles.number),
      Utf8(words.titles.userId),
      Utf8(words.titles.productId),
      Utf8(words.titles.net),
      Utf8(words.titles.gross),
      Utf8(words.titles.tare),
      Utf8(words.titles.unit),
      Utf8(words.titles.stability),
      QStringLiteral("Filtering records:"),
      QStringLiteral("Date and time:"),
      QStringLiteral("Mass:"),
      QStringLiteral("from"),
      QStringLiteral("to"),
      QStringLiteral("Databases:"),
      QStringLiteral("Product:"),
      QStringLiteral("User:"),
      QStringLiteral("Settings"),
      QStringLiteral("Read"),
      QStringLiteral("Number of records found:"),
      QStringLiteral("Device informations:"),
      QStringLiteral("Type:"),
      QStringLiteral("    Serial Nr:"),
      QStringLiteral("Production date:"),
      QStringLiteral("Export to CSV"),
      QStringLiteral("Connection"),
      QStringLiteral("Kinds"),
      QStringLiteral("Baudrate"),
      QStringLiteral("Number of bits"),
      QStringLiteral("Parity"),
      QStringLiteral("Save Settings"),
      QStringLiteral("IP Address"),
      QStringLiteral("Check ports"),
  };
  return texts;
}

const TextTable& CurrentTexts() { return currentTexts != nullptr ? *currentTexts : PolishTexts(); }

void UseTexts(const TextTable& texts) { currentTexts = &texts; }

QString UiText(QStringView key) {
  const QStringList& keys = TextKeys();
  for (qsizetype index = 0; index < keys.size(); ++index) {
    if (key.compare(keys[index], Qt::CaseInsensitive) == 0) return CurrentTexts()[static_cast<std::size_t>(index)];
  }
  return {};
}

QString WindowText(QStringView key) {
  const bool english = &CurrentTexts() == &EnglishTexts();
  for (const WindowTextEntry& entry : kWindowTexts) {
    if (key.compare(QStringView(entry.key), Qt::CaseInsensitive) == 0) {
      return QString::fromUtf16(english ? entry.english : entry.polish);
    }
  }
  return {};
}
