#include <windows.h>

#include <string>

#include "user_cell_formats.h"
#include "windows_patterns.h"

namespace zefocli {
namespace {

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int wideLength = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, text.data(), length, nullptr, nullptr);
  return text;
}

// One of a locale's texts; empty when the system has none.
std::wstring LocaleText(const wchar_t* locale, LCTYPE what) {
  const int length = ::GetLocaleInfoEx(locale, what, nullptr, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::GetLocaleInfoEx(locale, what, text.data(), length);
  text.resize(static_cast<std::size_t>(length - 1));  // without its terminating zero
  return text;
}

std::string Cased(std::wstring text, bool upper) {
  if (!text.empty()) {
    const auto length = static_cast<DWORD>(text.size());
    upper ? ::CharUpperBuffW(text.data(), length) : ::CharLowerBuffW(text.data(), length);
  }
  return Utf8(text);
}

}  // namespace

CellFormats UserCellFormats() { return CellFormatsOfWindowsLocale(LOCALE_NAME_USER_DEFAULT); }

CellFormats CellFormatsOfWindowsLocale(const wchar_t* locale) {
  const auto localeUtf8 = [locale](LCTYPE what) { return Utf8(LocaleText(locale, what)); };
  CellFormats formats;
  formats.datePattern = DatePatternOfWindowsPicture(localeUtf8(LOCALE_SSHORTDATE));
  formats.timePattern = TimePatternOfWindowsPicture(localeUtf8(LOCALE_STIMEFORMAT));
  if (const std::string separator = localeUtf8(LOCALE_SDECIMAL); !separator.empty()) {
    formats.decimalSeparator = separator;
  }
  const std::wstring am = LocaleText(locale, LOCALE_S1159);
  const std::wstring pm = LocaleText(locale, LOCALE_S2359);
  formats.am = Utf8(am);
  formats.pm = Utf8(pm);
  formats.amUpper = Cased(am, true);
  formats.pmUpper = Cased(pm, true);
  formats.amLower = Cased(am, false);
  formats.pmLower = Cased(pm, false);
  for (int month = 0; month < 12; ++month) {
    formats.shortMonths[static_cast<std::size_t>(month)] = localeUtf8(LOCALE_SABBREVMONTHNAME1 + month);
    formats.longMonths[static_cast<std::size_t>(month)] = localeUtf8(LOCALE_SMONTHNAME1 + month);
  }
  // Windows counts the days from Monday, as the cells do.
  for (int day = 0; day < 7; ++day) {
    formats.shortDays[static_cast<std::size_t>(day)] = localeUtf8(LOCALE_SABBREVDAYNAME1 + day);
    formats.longDays[static_cast<std::size_t>(day)] = localeUtf8(LOCALE_SDAYNAME1 + day);
  }
  return formats;
}

}  // namespace zefocli
