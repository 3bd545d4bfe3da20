#include "modules/at_fields.h"

#include <algorithm>

namespace zefo {

bool IsSendableAtText(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\x1b\0", 4)) == std::string_view::npos;
}

void AppendQuotedAtField(std::string& command, std::string_view value) {
  command += '"';
  for (const char c : value) {
    if (c == '"' || c == ',' || c == '\\') command += '\\';
    command += c;
  }
  command += '"';
}

bool IsDecimalNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace zefo
