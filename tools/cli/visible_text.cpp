#include "visible_text.h"

#include <cstdio>

#include "scale_text_decoder.h"

namespace zefocli {
namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char escape[8];
  const int length = std::snprintf(escape, sizeof escape, format, value);
  out.append(escape, static_cast<std::size_t>(length));
}

// The length of the well-formed UTF-8 sequence at the start of `text`, 0
// when there is none.
std::size_t SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || text.size() < length) return 0;
  return IsValidUtf8(text.substr(0, length)) ? length : 0;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        AppendEscape(out, "\\x%02x", byte);
      } else {
        out += static_cast<char>(byte);
      }
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = SequenceLength(text);
    if (length == 0) {
      AppendEscape(out, "\\x%02x", byte);
      text.remove_prefix(1);
      continue;
    }
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const auto second = static_cast<unsigned char>(text[1]);
    if (byte == 0xC2 && second < 0xA0) {
      AppendEscape(out, "\\u%04x", second);
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string VisibleLines(std::string_view text) {
  std::string out;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += VisibleText(line);
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace zefocli
