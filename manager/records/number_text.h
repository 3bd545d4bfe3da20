#ifndef ZEFO_MANAGER_NUMBER_TEXT_H
#define ZEFO_MANAGER_NUMBER_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Numbers as the cells write them, with a decimal separator of the caller's.

// Appends a number with exactly `decimals` digits after the separator
// (none when decimals <= 0), rounded from its exact value.
void AppendFixed(std::string& out, double value, int decimals, std::string_view separator);
// Appends the shortest digits that read back as the value (the digits of
// std::to_chars in scientific form, `scientific`), laid out in fixed form:
// 1e20 as 1 and twenty zeros. False, appending nothing, for a text without
// an exponent (infinity, not a number) or with more than 32 digits.
bool AppendScientificAsFixed(std::string& out, std::string_view scientific, std::string_view separator);
// Writes a whole number at `at`, which has room for kMostIntegerBytes;
// returns the end of what it wrote.
constexpr std::size_t kMostIntegerBytes = 20;  // a sign and 19 digits
char* WriteInteger(char* at, std::int64_t value);
// Appends a number in general form with up to 15 significant digits.
void AppendGeneral(std::string& out, double value, std::string_view separator);
// The same written at `at`, which has room for kMostGeneralBytes and the
// separator; returns the end of what it wrote.
constexpr std::size_t kMostGeneralBytes = 32;
char* WriteGeneral(char* at, double value, std::string_view separator);

#endif
