#ifndef ZEFO_CORE_UNIT_CODES_H
#define ZEFO_CORE_UNIT_CODES_H

#include <cstdint>
#include <string_view>

namespace zefo {

// The unit code of the first unit name the text contains, ignoring case;
// names contained in other names are tried after them (ozt before oz, kg
// before g). 0 when the text names no unit.
std::int32_t UnitCodeOfText(std::string_view text);

// True when `text` contains `part`, ignoring ASCII case.
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

}  // namespace zefo

#endif
