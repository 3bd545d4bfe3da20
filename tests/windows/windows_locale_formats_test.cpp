#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "moment_text.h"
#include "user_cell_formats.h"

// The cells' patterns made from a Windows locale write what Windows itself
// writes with that locale's short date and time formats.
namespace {

struct LocaleCase {
  const char* name;
  const wchar_t* locale;
};

void PrintTo(const LocaleCase& locale, std::ostream* out) { *out << locale.name; }

std::string Utf8(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  return text;
}

class WindowsLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(WindowsLocale, DatesAndTimesAsWindowsWritesThem) {
  const wchar_t* locale = GetParam().locale;
  const CellFormats formats = zefocli::CellFormatsOfWindowsLocale(locale);
  const MomentPattern date(formats.datePattern);
  const MomentPattern time(formats.timePattern);
  const SYSTEMTIME moments[] = {
      {2024, 3, 2, 5, 0, 0, 0, 0}, {2024, 3, 2, 5, 12, 0, 0, 0},    {1999, 12, 5, 31, 23, 59, 59, 0},
      {2000, 1, 6, 1, 9, 5, 7, 0}, {2099, 12, 4, 31, 18, 30, 0, 0}, {2096, 2, 3, 29, 1, 2, 3, 0},
  };
  for (const SYSTEMTIME& moment : moments) {
    wchar_t windowsDate[128] = {};
    wchar_t windowsTime[128] = {};
    ASSERT_GT(::GetDateFormatEx(locale, DATE_SHORTDATE, &moment, nullptr, windowsDate, 128, nullptr), 0);
    ASSERT_GT(::GetTimeFormatEx(locale, 0, &moment, nullptr, windowsTime, 128), 0);
    std::string ours;
    date.Append(ours, {moment.wYear, moment.wMonth, moment.wDay, moment.wDayOfWeek == 0 ? 7 : moment.wDayOfWeek}, {},
                formats);
    EXPECT_EQ(ours, Utf8(windowsDate)) << formats.datePattern;
    ours.clear();
    time.Append(ours, {}, {moment.wHour, moment.wMinute, moment.wSecond, 0}, formats);
    EXPECT_EQ(ours, Utf8(windowsTime)) << formats.timePattern;
  }
}

// Locales whose short date has the year in four digits already: the cells
// write every year so, and Windows does for these.
const LocaleCase kLocales[] = {
    {"Polish", L"pl-PL"},   {"AmericanEnglish", L"en-US"}, {"German", L"de-DE"}, {"French", L"fr-FR"},
    {"Japanese", L"ja-JP"}, {"Russian", L"ru-RU"},         {"Korean", L"ko-KR"}, {"Czech", L"cs-CZ"},
};

INSTANTIATE_TEST_SUITE_P(Locales, WindowsLocale, ::testing::ValuesIn(kLocales),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
