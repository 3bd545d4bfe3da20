#include <gtest/gtest.h>
#include <windows.h>

#include "platform/system_error_text.h"

namespace zefo {
namespace {

// The texts end up inside one-line messages: no line end may trail them.
TEST(SystemErrorText, KnownCodeGivesOneLineOfWords) {
  const std::string words = SystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(words.empty());
  EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << words;
}

TEST(SystemErrorText, UnknownCodeStillNamesTheNumber) {
  EXPECT_EQ(SystemErrorText(0x2FFFFFFF), "system error 805306367");
}

}  // namespace
}  // namespace zefo
