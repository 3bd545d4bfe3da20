#include "core/unit_codes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zefoscale.h"

namespace zefo {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::array<std::pair<std::string_view, std::int32_t>, 10> kUnitNames = {{
    {"ct", kUnitCt},
    {"mg", kUnitMg},
    {"kg", kUnitKg},
    {"lb", kUnitLb},
    {"ozt", kUnitOzt},
    {"oz", kUnitOz},
    {"gr", kUnitGr},
    {"dwt", kUnitDwt},
    {"g", kUnitG},
    {"N", kUnitN},
}};

}  // namespace

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                 [](char a, char b) { return Lower(a) == Lower(b); });
  return found != text.end() || part.empty();
}

std::int32_t UnitCodeOfText(std::string_view text) {
  // A text that is exactly a unit name gives that name's code: no name
  // tried before it is contained in it. This is the usual record field.
  if (text.size() <= 3) {
    for (const auto& [name, code] : kUnitNames) {
      if (name.size() == text.size() &&
          std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) { return Lower(a) == Lower(b); })) {
        return code;
      }
    }
  }
  for (const auto& [name, code] : kUnitNames) {
    if (ContainsIgnoringCase(text, name)) return code;
  }
  return kUnitNone;
}

}  // namespace zefo
