#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine_rig.h"
#include "zefosim/record_source.h"

namespace zefosim::testing {
namespace {

const std::string kNext = "Salibinext\r\n";

std::string header(std::uint64_t count) {
  return "Type:ZS600\r\nSerial number:4107232\r\nProduction date:2023-05-17\r\nRecords:" + std::to_string(count) +
         "\r\nREC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";
}

TEST(EngineListing, ThreeRecordsComeNewestFirstThenTheEndLine) {
  EngineRig rig(withRecords(3));
  EXPECT_EQ(rig.ask("Salibiprn\r\n"), header(3));
  for (const char* number : {"3;", "2;", "1;"}) {
    const auto line = rig.ask(kNext);
    EXPECT_TRUE(line.starts_with(number)) << line;
    EXPECT_TRUE(line.ends_with("\r\n"));
  }
  EXPECT_EQ(rig.ask(kNext), "Malibiprn\r\n");
  EXPECT_EQ(rig.ask(kNext), "Malibiprn\r\n") << "a finished listing keeps saying so";
}

TEST(EngineListing, RecordsSentAreTheGeneratedLinesNewestFirst) {
  EngineRig rig(withRecords(4));
  rig.ask("Salibiprn\r\n");
  // A generator of its own: the engine's listing could hide a wrong position.
  const GeneratedRecords records(4, rig.options.seed);
  for (std::uint64_t position = 1; position <= 4; ++position) {
    const auto line = rig.ask(kNext);
    EXPECT_EQ(line, records.line(position));
    EXPECT_TRUE(line.starts_with(std::to_string(5 - position) + ";")) << line;
  }
}

TEST(EngineListing, EmptyMemoryAnswersTheEndLineAfterTheHeader) {
  EngineRig rig(withRecords(0));
  EXPECT_EQ(rig.ask("Salibiprn\r\n"), header(0));
  EXPECT_EQ(rig.ask(kNext), "Malibiprn\r\n");
}

TEST(EngineListing, RepeatedRequestRestartsFromTheHeader) {
  EngineRig rig(withRecords(3));
  rig.ask("Salibiprn\r\n");
  rig.ask(kNext);
  rig.ask(kNext);
  EXPECT_EQ(rig.ask("Salibiprn\r\n"), header(3));
  EXPECT_TRUE(rig.ask(kNext).starts_with("3;"));
}

TEST(EngineListing, NextWithoutAListingIsAnError) {
  EngineRig rig(withRecords(3));
  EXPECT_EQ(rig.ask(kNext), "ES\r\n");
}

TEST(EngineListing, RequestsCutIntoSingleBytesAreUnderstood) {
  const std::string requests = "Salibiprn\r\nSalibinext\r\nSalibinext\r\nSalibinext\r\n";
  EngineRig wholeRequests(withRecords(2));
  std::string expected = wholeRequests.ask("Salibiprn\r\n");
  for (int i = 0; i < 3; ++i) expected += wholeRequests.ask(kNext);
  EngineRig rig(withRecords(2));
  std::string replies;
  for (const char c : requests) replies += rig.ask(std::string(1, c));
  EXPECT_EQ(replies, expected);
  EXPECT_TRUE(replies.starts_with(header(2))) << replies;
  EXPECT_TRUE(replies.ends_with("\r\nMalibiprn\r\n")) << replies;
}

TEST(EngineListing, RecordsFileLinesGoOutInFileOrderWithLineEnds) {
  const std::string path = ::testing::TempDir() + "zefosim_records.txt";
  {
    std::ofstream file(path, std::ios::binary);
    file << "9;2024-01-02;10:00:00;5;U1;P1;1.5;2.0;0.5;kg;1;1\r\n\n8;2024-01-01;09:00:00;4;U2;P2;3;3;0;g;0;0";
  }
  Options options;
  options.recordsFile = path;
  EngineRig rig(options);
  EXPECT_EQ(rig.ask("Salibiprn\r\n"), header(2));
  EXPECT_EQ(rig.ask(kNext), "9;2024-01-02;10:00:00;5;U1;P1;1.5;2.0;0.5;kg;1;1\r\n");
  EXPECT_EQ(rig.ask(kNext), "8;2024-01-01;09:00:00;4;U2;P2;3;3;0;g;0;0\r\n");
  EXPECT_EQ(rig.ask(kNext), "Malibiprn\r\n");
  std::remove(path.c_str());
}

TEST(EngineListing, MissingRecordsFileNamesTheFile) {
  try {
    makeRecordSource(0, 1, "/nonexistent/records.txt");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/records.txt"), std::string::npos);
  }
}

}  // namespace
}  // namespace zefosim::testing
