#include "core/firmware_image.h"

#include <cstdio>

#include "platform/regular_file.h"

namespace zefo {
namespace {

constexpr std::size_t kHexRecordOverhead = 5;  // count, address (2), type, checksum
constexpr int kHexEndRecord = 1;
constexpr int kHexLastRecordType = 5;

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

std::string LineName(std::size_t index) { return "line " + std::to_string(index + 1); }

// A control character other than TAB; a lone ESC, for one, ends the scale's
// update mode on its way.
std::optional<unsigned char> ControlCharacter(const std::string& line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return byte;
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The record's bytes after the ':', or nothing when it has no even run of
// hex digits.
std::optional<std::vector<unsigned>> HexBytes(const std::string& line) {
  if ((line.size() - 1) % 2 != 0) return std::nullopt;
  std::vector<unsigned> bytes;
  for (std::size_t at = 1; at + 1 < line.size(); at += 2) {
    const int high = HexDigit(line[at]);
    const int low = HexDigit(line[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<unsigned>(high * 16 + low));
  }
  return bytes;
}

// What is wrong with one Intel HEX record; its type in `type` when nothing is.
std::optional<std::string> HexRecordFault(const std::string& line, int& type) {
  const auto bytes = HexBytes(line);
  if (!bytes) return "is no Intel HEX record (not an even number of hex digits after ':')";
  if (bytes->size() < kHexRecordOverhead || bytes->size() != (*bytes)[0] + kHexRecordOverhead) {
    return "is a cut or overlong Intel HEX record (its length does not match its byte count)";
  }
  unsigned sum = 0;
  for (const unsigned byte : *bytes) sum += byte;
  if (sum % 256 != 0) return "is an Intel HEX record with a wrong checksum";
  type = static_cast<int>((*bytes)[3]);
  if (type > kHexLastRecordType) return "is an Intel HEX record of unknown type " + std::to_string(type);
  return std::nullopt;
}

std::optional<std::string> HexFileFault(const std::vector<std::string>& lines) {
  std::optional<std::size_t> end;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (IsBlank(lines[index])) continue;
    if (end) return LineName(index) + " follows the Intel HEX end record on " + LineName(*end);
    int type = -1;
    if (auto fault = HexRecordFault(lines[index], type)) return LineName(index) + " " + *fault;
    if (type == kHexEndRecord) end = index;
  }
  if (!end) return "the Intel HEX end record is missing: the file is cut short";
  return std::nullopt;
}

// A regular file of 1 to `limit` bytes.
bool ReadImage(const std::string& path, const std::string& name, std::size_t limit, std::string& bytes,
               std::string& failure) {
  if (!ReadRegularFile(path, name, limit, bytes, failure)) return false;
  if (bytes.size() > limit) {
    failure = name + " is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  if (bytes.empty()) {
    failure = name + " is empty";
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitFirmwareLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = next;
  }
  return lines;
}

std::optional<std::string> ScaleFirmwareFault(const std::vector<std::string>& lines) {
  bool allBlank = true;
  bool allHex = true;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    if (const auto control = ControlCharacter(line)) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", *control);
      return LineName(index) + " holds a control character (" + code + "): this is no text file";
    }
    if (line.size() > kScaleFirmwareLineLimit) {
      return LineName(index) + " is longer than " + std::to_string(kScaleFirmwareLineLimit) + " characters";
    }
    if (IsBlank(line)) continue;
    allBlank = false;
    if (line[0] != ':') allHex = false;
  }
  if (allBlank) return std::string("it holds no firmware lines");
  if (allHex) return HexFileFault(lines);
  return std::nullopt;
}

std::optional<std::vector<std::string>> ReadScaleFirmware(const std::string& path, std::string& failure) {
  const std::string name = "the firmware file " + path;
  std::string text;
  if (!ReadImage(path, name, kScaleFirmwareLimit, text, failure)) return std::nullopt;
  auto lines = SplitFirmwareLines(text);
  if (const auto fault = ScaleFirmwareFault(lines)) {
    failure = name + ": " + *fault;
    return std::nullopt;
  }
  return lines;
}

std::optional<std::string> ReadModuleFirmware(const std::string& path, std::string& failure) {
  std::string image;
  if (!ReadImage(path, "the module firmware file " + path, kModuleFirmwareLimit, image, failure)) return std::nullopt;
  return image;
}

std::size_t ModuleFirmwareBlocks(std::size_t imageSize) {
  return (imageSize + kModuleFirmwareBlockSize - 1) / kModuleFirmwareBlockSize;
}

}  // namespace zefo
