#include "header_columns.h"

#include <array>

namespace {

// The length in bytes of the blank (any Unicode space or line break) the
// UTF-8 text ends with; 0 when it ends otherwise.
std::size_t TrailingSpaceBytes(std::string_view text) {
  static constexpr std::string_view kWideSpaces[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  if (text.empty()) return 0;
  const char last = text.back();
  if (last == ' ' || (last >= '\t' && last <= '\r')) return 1;
  for (const std::string_view space : kWideSpaces) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view upperWord) {
  for (std::size_t at = 0; at + upperWord.size() <= text.size(); ++at) {
    std::size_t matched = 0;
    while (matched < upperWord.size()) {
      char c = text[at + matched];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != upperWord[matched]) break;
      ++matched;
    }
    if (matched == upperWord.size()) return true;
  }
  return false;
}

void RemoveAll(std::string& text, std::string_view word) {
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
}

void AddColumnForTag(std::vector<HeaderColumn>& columns, std::string_view tag, const RecordTitles& titles) {
  struct TagColumn {
    std::string_view tag;
    const std::string RecordTitles::*title;
    ColumnType type;
  };
  static constexpr std::array<TagColumn, 9> kTags = {{
      {"TIME", &RecordTitles::dateTime, ColumnType::DateTime},
      {"NET", &RecordTitles::net, ColumnType::Double},
      {"GROSS", &RecordTitles::gross, ColumnType::Double},
      {"TARE", &RecordTitles::tare, ColumnType::Double},
      {"NUM", &RecordTitles::number, ColumnType::Text16},
      {"USER_ID", &RecordTitles::userId, ColumnType::Text16},
      {"PROD_ID", &RecordTitles::productId, ColumnType::Text16},
      {"UNIT", &RecordTitles::unit, ColumnType::Text16},
      {"STB", &RecordTitles::stability, ColumnType::Text16},
  }};
  if (tag == "REC_ID") {
    columns.push_back({"RecID", ColumnType::Int64});
    return;
  }
  for (const auto& known : kTags) {
    if (tag == known.tag) {
      columns.push_back({titles.*known.title, known.type});
      return;
    }
  }
}

}  // namespace

std::vector<HeaderColumn> ColumnsOfHeader(std::string_view headerLine, const RecordTitles& titles) {
  std::vector<HeaderColumn> columns;
  std::string_view rest = headerLine;
  for (auto separator = rest.find(';'); separator != std::string_view::npos; separator = rest.find(';')) {
    AddColumnForTag(columns, rest.substr(0, separator), titles);
    rest.remove_prefix(separator + 1);
  }
  while (const std::size_t blank = TrailingSpaceBytes(rest)) rest.remove_suffix(blank);
  std::string last(rest);
  if (ContainsIgnoringCase(last, "STB")) {
    columns.push_back({titles.stability, ColumnType::Text16});
    RemoveAll(last, "STB");
  }
  if (!last.empty()) columns.push_back({last, ColumnType::Text16});
  return columns;
}
