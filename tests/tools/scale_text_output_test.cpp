// What the tool makes of the scale's texts on a terminal and in JSON lines:
// a terminal never takes them as commands, and every line is valid JSON
// holding the text the scale meant.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record_output.h"
#include "visible_text.h"

namespace {

struct VisibleCase {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const VisibleCase& visible, std::ostream* out) { *out << visible.name; }

const VisibleCase kVisible[] = {
    {"PrintableAsItIs", "ZS600 M\xc4\x85ka \\ \xf0\x9f\x98\x80", "ZS600 M\xc4\x85ka \\ \xf0\x9f\x98\x80"},
    {"TitleAndScreenCommands", "\x1b]0;PWNED\a\x1b[2J\x1b[31mZS600", "\\x1b]0;PWNED\\x07\\x1b[2J\\x1b[31mZS600"},
    {"LineEndsAndDelete", "a\r\nb\x7f", "a\\x0d\\x0ab\\x7f"},
    {"C1ControlsInUtf8",
     "\xc2\x9b"
     "31m\xc2\x85",
     "\\u009b31m\\u0085"},
    {"BytesThatAreNoUtf8", "M\xb9ka\xc4", "M\\xb9ka\\xc4"},
};

class VisibleTextTest : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTextTest, ShowsControlsAsEscapes) { EXPECT_EQ(zefocli::VisibleText(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Texts, VisibleTextTest, ::testing::ValuesIn(kVisible),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(VisibleLines, KeepTheLineFeedsAndDropTheirCarriageReturns) {
  EXPECT_EQ(zefocli::VisibleLines("COM7\r\nowner \x1b[2J\r\nlast"), "COM7\nowner \\x1b[2J\nlast");
  EXPECT_EQ(zefocli::VisibleLines("a\r\n"), "a\n");
  EXPECT_EQ(zefocli::VisibleLines("a\rb"), "a\\x0db");
}

struct JsonCase {
  const char* userId;    // as the scale sent it
  const char* expected;  // what the JSON string holds, UTF-8
};

const JsonCase kJsonCases[] = {
    {"quote\" backslash\\ slash/", "quote\" backslash\\ slash/"},
    {"tab\tcr\rlf\nbell\a esc\x1b del\x7f", "tab\tcr\rlf\nbell\a esc\x1b del\x7f"},
    {"\xa3\xf3\x64\x9f", "\xc5\x81\xc3\xb3\x64\xc5\xba"},  // Windows-1250 for "Łódź"
    {"cut \xc4", "cut \xc3\x84"},                          // no UTF-8: the whole text is Windows-1250
    {"\xc5\x81\xc3\xb3\x64\xc5\xba", "\xc5\x81\xc3\xb3\x64\xc5\xba"},
};

TEST(JsonLines, AreValidJsonHoldingTheScalesTexts) {
  std::vector<AlibiRecord> records;
  for (const JsonCase& json : kJsonCases) {
    records.push_back({static_cast<std::int64_t>(records.size() + 1), "2024-06-28", "10:00:00", 1, json.userId,
                       "P\"\x01", 1.5f, 2.0f, 0.5f, 4, 2, true});
  }
  const auto path = std::filesystem::temp_directory_path() / ("zefo-jsonl-" + std::to_string(::getpid()));
  std::ofstream(path).flush();
  const auto stored = static_cast<std::int64_t>(records.size());
  const zefocli::RecordsWritten written =
      zefocli::WriteRecords([&](std::int64_t index) { return records.at(static_cast<std::size_t>(stored - index)); },
                            stored, "", {zefocli::RecordFormat::Jsonl}, path.string());
  EXPECT_EQ(written.written, stored);
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::size_t at = 0;
  while (std::getline(file, line)) {
    ASSERT_LT(at, std::size(kJsonCases));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line << ": " << error.errorString().toStdString();
    EXPECT_EQ(document.object().value(QStringLiteral("userId")).toString().toStdString(), kJsonCases[at].expected);
    EXPECT_EQ(document.object().value(QStringLiteral("productId")).toString(), QStringLiteral("P\"\x01"));
    ++at;
  }
  EXPECT_EQ(at, std::size(kJsonCases));
  std::filesystem::remove(path);
}

}  // namespace
