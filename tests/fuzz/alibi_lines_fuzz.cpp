#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/alibi_line_format.h"
#include "core/record_lines.h"
#include "core/text_numbers.h"
#include "fuzz_input.h"

// The alibi listing's header and record lines, and the store that keeps
// them: every line stored comes back as it went in.
namespace {

constexpr std::size_t kLinesKept = 100'000;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// A mass field as the general conversion reads it: blanks, a sign, then
// the longest number std::from_chars takes; 0 without one. The parser's
// quick path for plain digits must give the very same float.
float GeneralMass(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  const bool negative = !field.empty() && field.front() == '-';
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) field.remove_prefix(1);
  float value = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) return 0;
  return negative ? -value : value;
}

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefo::fuzzing::FuzzInput input(data, size);
  // One store for many inputs: a new one takes a megabyte at once.
  static zefo::RecordLines store;
  if (store.Size() > kLinesKept) store.Clear();
  const std::size_t first = store.Size();
  std::vector<std::string> lines;
  for (std::string_view rest = input.Rest(); !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());

    zefo::HeaderLineValue(line);
    zefo::IsAlibiEndLine(line);
    const auto number = zefo::RecordNumberOfLine(line);
    try {
      const auto fields = zefo::ParseAlibiRecordLine(line);
      // The fields view the line itself.
      for (const std::string_view text : {fields.date, fields.time, fields.userId, fields.productId}) {
        Require(text.empty() || (text.data() >= line.data() && text.data() + text.size() <= line.data() + line.size()),
                "a field views its line");
      }
      if (number && line.find(';') != std::string_view::npos)
        Require(fields.recordNumber == *number, "one record number");
    } catch (const std::invalid_argument&) {
      // a stability field that is no whole number
    }
    if (const auto whole = zefo::ParseWholeNumber(line)) {
      Require(zefo::ParseWholeNumber(std::to_string(*whole)) == whole, "a whole number reads back");
    }
    zefo::GeneralNumberText(zefo::LeadingDecimal(line));
    zefo::LeadingInteger(line);

    // The line's first stretch without ';' or a line end as the net mass.
    const std::string_view mass = line.substr(0, line.find_first_of(";\r\n"));
    const std::string massLine = "1;d;t;0;u;p;" + std::string(mass) + ";0;0;kg;3;1\r\n";
    Require(SameFloat(zefo::ParseAlibiRecordLine(massLine).net, GeneralMass(mass)),
            "a mass reads as from_chars reads it");

    store.Append(line);
    lines.emplace_back(line);
  }
  Require(store.Size() == first + lines.size(), "every line stored");
  for (std::size_t i = 0; i < lines.size(); ++i)
    Require(store.At(first + i) == lines[i], "a line comes back unchanged");
  return 0;
}
