#include "expected_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace zefo::testing {

ExpectedRecord ExpectRecordLine(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line.substr(0, line.find('\r')));
  for (std::string field; std::getline(stream, field, ';');) fields.push_back(field);
  EXPECT_EQ(fields.size(), 12u) << line;
  fields.resize(12);
  ExpectedRecord record;
  record.recordNumber = std::atoll(fields[0].c_str());
  record.date = fields[1];
  record.time = fields[2];
  record.number = std::atoi(fields[3].c_str());
  record.userId = fields[4];
  record.productId = fields[5];
  record.net = std::strtof(fields[6].c_str(), nullptr);
  record.gross = std::strtof(fields[7].c_str(), nullptr);
  record.tare = std::strtof(fields[8].c_str(), nullptr);
  record.unit = fields[9];
  record.decimals = static_cast<std::int16_t>(std::atoi(fields[10].c_str()));
  record.stable = std::atoi(fields[11].c_str()) != 0;
  return record;
}

std::int32_t ExpectedUnitCode(const std::string& unit) {
  static const std::map<std::string, std::int32_t> codes = {{"ct", 1}, {"mg", 2}, {"g", 3},   {"kg", 4},
                                                            {"lb", 5}, {"oz", 6}, {"ozt", 7}, {"gr", 8},
                                                            {"dwt", 9}, {"N", 14}};
  const auto found = codes.find(unit);
  return found == codes.end() ? 0 : found->second;
}

bool SameRecord(const AlibiRecord& got, const ExpectedRecord& sent) {
  const bool same = got.recordNumber == sent.recordNumber && got.date == sent.date && got.time == sent.time &&
                    got.number == sent.number && got.userId == sent.userId && got.productId == sent.productId &&
                    got.net == sent.net && got.gross == sent.gross && got.tare == sent.tare &&
                    got.unit == ExpectedUnitCode(sent.unit) && got.decimals == sent.decimals &&
                    got.stable == sent.stable;
  EXPECT_TRUE(same) << "record " << sent.recordNumber << ": got " << got.recordNumber << ";" << got.date << ";"
                    << got.time << ";" << got.number << ";" << got.userId << ";" << got.productId << ";" << got.net
                    << ";" << got.gross << ";" << got.tare << ";" << got.unit << ";" << got.decimals << ";"
                    << got.stable;
  return same;
}

}  // namespace zefo::testing
