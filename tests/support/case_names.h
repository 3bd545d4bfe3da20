#ifndef ZEFO_TESTS_CASE_NAMES_H
#define ZEFO_TESTS_CASE_NAMES_H

#include <cctype>
#include <string>
#include <string_view>

namespace zefo::testing {

// A text as part of a test case's name, which may hold only letters,
// digits and '_': a minus sign reads "minus", anything else becomes '_'.
inline std::string CaseName(std::string_view text) {
  if (text.empty()) return "empty";
  std::string name;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (c == '-') {
      name += "minus";
    } else {
      name += '_';
    }
  }
  return name;
}

// "port" set to "-7" reads "port_minus7".
inline std::string ParameterCaseName(std::string_view parameter, std::string_view value) {
  return CaseName(parameter) + "_" + CaseName(value);
}

}  // namespace zefo::testing

#endif
