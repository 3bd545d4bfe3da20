#include "core/unit_codes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zefoscale.h"

namespace zefo {
namespace {

constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

constexpr std::size_t kLongestName = 3;

// Up to three bytes, lowered, as one number. It starts from a 1 so that a
// leading zero byte still makes another number ("\0g" is not "g").
constexpr std::uint32_t LoweredKey(std::string_view text) {
  std::uint32_t key = 1;
  for (const char c : text) key = key << 8 | static_cast<unsigned char>(Lower(c));
  return key;
}

constexpr std::array<std::uint32_t, kUnitNames.size()> kUnitKeys = [] {
  std::array<std::uint32_t, kUnitNames.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = LoweredKey(kUnitNames[i].first);
  return keys;
}();

}  // namespace

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                 [](char a, char b) { return Lower(a) == Lower(b); });
  return found != text.end() || part.empty();
}

std::int32_t UnitCodeOfText(std::string_view text) {
  // A text that is exactly a unit name gives that name's code: no name
  // tried before it is contained in it. This is the usual record field, so
  // it is matched as one number made of its lowered bytes.
  if (text.size() <= kLongestName) {
    const std::uint32_t key = LoweredKey(text);
    for (std::size_t i = 0; i < kUnitNames.size(); ++i) {
      if (kUnitKeys[i] == key) return kUnitNames[i].second;
    }
  }
  for (const auto& [name, code] : kUnitNames) {
    if (ContainsIgnoringCase(text, name)) return code;
  }
  return kUnitNone;
}

}  // namespace zefo
