#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include "zefosim/record_source.h"

namespace zefosim::testing {
namespace {

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (auto end = line.find(';'); end != std::string::npos; end = line.find(';', start)) {
    result.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  result.push_back(line.substr(start));
  return result;
}

// A mass text as an integer count of its last decimal place.
long long counts(const std::string& mass) { return std::stoll(std::regex_replace(mass, std::regex("\\."), "")); }

std::size_t decimalsOf(const std::string& mass) {
  const auto point = mass.find('.');
  return point == std::string::npos ? 0 : mass.size() - point - 1;
}

TEST(GeneratedRecords, EveryLineHasTwelveWellFormedFields) {
  constexpr std::uint64_t kCount = 3000;
  const GeneratedRecords records(kCount, 7);
  const std::set<std::string> units = {"ct", "mg", "g", "kg", "lb", "oz", "ozt", "gr", "dwt", "N"};
  const std::regex date("\\d{4}-\\d{2}-\\d{2}"), time("\\d{2}:\\d{2}:\\d{2}"), id("[A-Za-z0-9]{1,16}"),
      mass("-?\\d+(\\.\\d+)?");
  std::set<std::string> unitsSeen, decimalsSeen, stableSeen;
  std::string newerMoment = "9999";
  for (std::uint64_t position = 1; position <= kCount; ++position) {
    const auto line = records.line(position);
    ASSERT_TRUE(line.ends_with("\r\n")) << line;
    const auto f = fields(line.substr(0, line.size() - 2));
    ASSERT_EQ(f.size(), 12u) << line;
    EXPECT_EQ(f[0], std::to_string(kCount - position + 1)) << "newest first";
    EXPECT_TRUE(std::regex_match(f[1], date)) << line;
    EXPECT_TRUE(std::regex_match(f[2], time)) << line;
    const auto moment = f[1] + " " + f[2];
    EXPECT_LT(moment, newerMoment) << "older records have earlier times: " << line;
    newerMoment = moment;
    EXPECT_TRUE(std::all_of(f[3].begin(), f[3].end(), ::isdigit)) << line;
    EXPECT_TRUE(std::regex_match(f[4], id)) << line;
    EXPECT_TRUE(std::regex_match(f[5], id)) << line;
    for (int m = 6; m <= 8; ++m) {
      ASSERT_TRUE(std::regex_match(f[m], mass)) << line;
      EXPECT_EQ(decimalsOf(f[m]), std::stoul(f[10])) << line;
    }
    EXPECT_EQ(counts(f[6]), counts(f[7]) - counts(f[8])) << "net = gross - tare: " << line;
    EXPECT_TRUE(units.count(f[9])) << line;
    EXPECT_TRUE(f[11] == "0" || f[11] == "1") << line;
    unitsSeen.insert(f[9]);
    decimalsSeen.insert(f[10]);
    stableSeen.insert(f[11]);
  }
  EXPECT_EQ(unitsSeen, units);
  EXPECT_EQ(decimalsSeen, (std::set<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(stableSeen.size(), 2u);
}

TEST(GeneratedRecords, SameSeedSameLinesOtherSeedOtherLines) {
  const GeneratedRecords a(50, 1), b(50, 1), c(50, 2);
  for (std::uint64_t position = 1; position <= 50; ++position) EXPECT_EQ(a.line(position), b.line(position));
  EXPECT_NE(a.line(1), c.line(1));
}

TEST(GeneratedRecords, AMillionRecordsAreMadeOnDemand) {
  const GeneratedRecords records(1'000'000, 1);
  EXPECT_TRUE(records.line(1).starts_with("1000000;"));
  EXPECT_TRUE(records.line(1'000'000).starts_with("1;"));
}

}  // namespace
}  // namespace zefosim::testing
