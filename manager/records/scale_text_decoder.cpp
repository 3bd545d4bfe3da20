#include "scale_text_decoder.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsAscii(std::string_view bytes) {
  unsigned char bits = 0;
  for (const char c : bytes) bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (bytes.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

ScaleTextDecoder::ScaleTextDecoder(std::string_view encoding) : name_(LowerCase(encoding)) {
  if (name_.empty()) name_ = kAuto;
  auto_ = name_ == kAuto;
  codePage_ = OpenCodePage(auto_ ? kWindows1250 : std::string_view(name_));
  if (codePage_ == nullptr) {
    throw UnknownEncoding("'" + std::string(encoding) + "' is no encoding this system can convert");
  }
}

std::string_view ScaleTextDecoder::ToUtf8(std::string_view bytes, std::string& scratch) {
  if (IsAscii(bytes) || (auto_ && IsValidUtf8(bytes))) return bytes;
  scratch = codePage_->ToUtf8(bytes);
  return scratch;
}

std::string ScaleTextDecoder::ToUtf8(std::string_view bytes) {
  std::string scratch;
  const std::string_view utf8 = ToUtf8(bytes, scratch);
  return utf8.data() == scratch.data() ? scratch : std::string(utf8);
}
