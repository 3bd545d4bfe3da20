#ifndef ZEFO_CORE_TEXT_NUMBERS_H
#define ZEFO_CORE_TEXT_NUMBERS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number <-> text conversions of the line protocol. All use '.' as the
// decimal point, whatever locale the host process has set.
namespace zefo {

// A whole decimal number: optional leading blanks, optional sign, digits,
// nothing after them. Empty when the text is anything else.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text);

// A whole number as ParseWholeNumber reads it that also fits an int.
std::optional<int> ParseWholeInt(std::string_view text);

// The integer at the start of the text: optional blanks and sign, then
// digits; 0 when there are none. Saturates at the 64-bit range.
std::int64_t LeadingInteger64(std::string_view text);
// The same, saturating at the 32-bit range.
std::int32_t LeadingInteger(std::string_view text);

// The decimal number at the start of the text after leading blanks; 0 when
// there is none.
double LeadingDecimal(std::string_view text);

// General number format with up to 15 significant digits: 12.5, 100,
// 0.00001, 1E20, 1.5E-7.
std::string GeneralNumberText(double value);

}  // namespace zefo

#endif
