#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record_lines.h"

namespace zefo {
namespace {

TEST(RecordLines, KeepsEveryLineAcrossBlocksAndOverlongLines) {
  RecordLines lines;
  std::vector<std::string> sent;
  // Enough 70-byte lines to fill several blocks, with a line longer than
  // a whole block in the middle.
  for (int i = 0; i < 40000; ++i) {
    sent.push_back(std::to_string(i) + ";" + std::string(60, static_cast<char>('a' + i % 26)) + "\r\n");
    if (i == 20000) sent.push_back(std::string(3 << 20, 'x') + "\r\n");
  }
  for (const auto& line : sent) lines.Append(line);
  ASSERT_EQ(lines.Size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(lines.At(i), sent[i]) << i;
  EXPECT_THROW(lines.At(sent.size()), std::out_of_range);
  lines.Clear();
  EXPECT_EQ(lines.Size(), 0u);
  lines.Append("");
  EXPECT_EQ(lines.At(0), "");
}

// A line's length is where the next one starts: empty lines, a line that
// fills its block to the last byte and the first line of a new block must
// each keep their own length.
TEST(RecordLines, EveryLineKeepsItsLengthWhereverItEnds) {
  constexpr std::size_t kBlock = 1 << 20;
  const std::vector<std::string> sent = {"", "a\r\n", "", "", std::string(kBlock - 3, 'f'), "", "b\r\n", ""};
  RecordLines lines;
  for (const auto& line : sent) lines.Append(line);
  ASSERT_EQ(lines.Size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(lines.At(i), sent[i]) << "line " << i;
}

}  // namespace
}  // namespace zefo
