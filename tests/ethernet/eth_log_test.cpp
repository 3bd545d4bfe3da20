#include "transports/eth_log.h"

#include <gtest/gtest.h>

#include <clocale>

#include "net_peers.h"

namespace zefo::testing {
namespace {

TEST(EthLogEntry, IsDateTimeCodeAndTheWindowsLineEnd) {
  std::setlocale(LC_TIME, "C");
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 9;
  when.tm_hour = 7;
  when.tm_min = 5;
  when.tm_sec = 3;
  EXPECT_EQ(EthLogEntry(when, 10061), "03/09/24 07:05:03 10061 \r\r\n");
}

TEST(EthLogFile, EntriesAreAppendedInTheCurrentDirectory) {
  TemporaryWorkingDirectory directory;
  AppendEthLogEntry(111);
  AppendEthLogEntry(32);
  const std::string log = ReadWholeFile(directory.Path() / "EthLog.log");
  EXPECT_NE(log.find(" 111 \r\r\n"), std::string::npos);
  EXPECT_TRUE(log.ends_with(" 32 \r\r\n")) << log;
}

}  // namespace
}  // namespace zefo::testing
