#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zefosim {

struct AtArgument {
  std::string text;
  bool quoted = false;
};

// Splits the arguments of an AT command ("..." after '=') at commas. A quoted
// argument may hold '"', ',' and '\' escaped by a backslash. Returns nothing for
// an unterminated quote or text after a closing quote.
std::optional<std::vector<AtArgument>> parseAtArguments(std::string_view text);

}  // namespace zefosim
