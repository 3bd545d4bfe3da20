#ifndef ZEFO_TESTS_EXPECTED_RECORD_H
#define ZEFO_TESTS_EXPECTED_RECORD_H

#include <cstdint>
#include <string>

#include "zefoscale.h"

namespace zefo::testing {

// A record line as the virtual scale wrote it, split by the test's own
// plain code so that a fault of the library's parser cannot hide itself.
struct ExpectedRecord {
  std::int64_t recordNumber = 0;
  std::string date;
  std::string time;
  std::int32_t number = 0;
  std::string userId;
  std::string productId;
  float net = 0;
  float gross = 0;
  float tare = 0;
  std::string unit;
  std::int16_t decimals = 0;
  bool stable = false;
};

// The twelve fields of a well-formed record line (with or without CR LF).
ExpectedRecord ExpectRecordLine(const std::string& line);

// The unit code the library must give for a unit text the scale writes.
std::int32_t ExpectedUnitCode(const std::string& unit);

// Non-fatal field-by-field comparison; true when every field matches.
bool SameRecord(const AlibiRecord& got, const ExpectedRecord& sent);

}  // namespace zefo::testing

#endif
