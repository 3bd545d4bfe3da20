#ifndef ZEFO_MODULES_AT_FIELDS_H
#define ZEFO_MODULES_AT_FIELDS_H

#include <cstddef>
#include <string>
#include <string_view>

// The pieces of the WiFi module's AT commands that come from the caller.
namespace zefo {

// A value can go into an AT command line when it holds nothing that ends
// the line or the relay: no CR, LF, ESC or zero byte.
bool IsSendableAtText(std::string_view value);

// Appends the value as a quoted string parameter: in double quotes, with a
// backslash before each '"', ',' and '\' so that the value can neither end
// its field early nor add parameters.
void AppendQuotedAtField(std::string& command, std::string_view value);

// The most bytes AppendQuotedAtField adds for a value of `size` bytes.
constexpr std::size_t QuotedAtFieldCapacity(std::size_t size) { return 2 * size + 2; }

// One or more ASCII digits and nothing else.
bool IsDecimalNumber(std::string_view text);

}  // namespace zefo

#endif
