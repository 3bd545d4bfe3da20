#ifndef ZEFO_MANAGER_FILTER_CONDITION_H
#define ZEFO_MANAGER_FILTER_CONDITION_H

#include <cstdint>
#include <string>

// One condition of a record filter, as the table evaluates it; the
// expression language that yields them is in filter_expression.h.
struct FilterCondition {
  enum class Test : std::uint8_t { AtLeast, AtMost, Contains, Equals };
  int column = 0;
  Test test = Test::AtLeast;
  std::int64_t integerBound = 0;  // integer and date-time columns
  double realBound = 0;           // floating-point columns
  std::string text;               // Contains and Equals, as UTF-8
};

#endif
