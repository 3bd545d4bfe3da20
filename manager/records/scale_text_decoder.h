#ifndef ZEFO_MANAGER_SCALE_TEXT_DECODER_H
#define ZEFO_MANAGER_SCALE_TEXT_DECODER_H

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// The one step that reads the scale's 8-bit texts (product and user names,
// the device type, the column header) as characters. The library hands them
// over as the bytes the scale sent; scales set up on Polish systems send
// them in Windows-1250, newer set-ups in UTF-8. Everything that shows or
// exports a scale's text decodes it here, so that the table, its filter, the
// exports and the archive view agree.

// A code page of the platform's converter (Qt's on Linux, the Windows API's
// on Windows): bytes in, UTF-8 out, a byte it cannot map as U+FFFD.
class CodePage {
 public:
  virtual ~CodePage() = default;
  virtual std::string ToUtf8(std::string_view bytes) = 0;
};

// The code page the platform's converter knows by that name; null for a
// name it does not know. One file per platform.
std::unique_ptr<CodePage> OpenCodePage(std::string_view name);

// A name of an encoding no converter here knows.
struct UnknownEncoding : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

class ScaleTextDecoder {
 public:
  // The encodings offered by name; any other the platform knows is taken too.
  static constexpr std::string_view kAuto = "auto";
  static constexpr std::string_view kWindows1250 = "windows-1250";
  static constexpr std::string_view kUtf8 = "utf-8";

  // "auto" (and an empty name): UTF-8 where the bytes are valid UTF-8,
  // otherwise Windows-1250. Throws UnknownEncoding for a name the platform's
  // converter does not know.
  explicit ScaleTextDecoder(std::string_view encoding = kAuto);

  const std::string& Name() const { return name_; }

  // The text as UTF-8, always valid. An ASCII text is viewed as it is,
  // any other decoded into `scratch`. Not for two threads at once.
  std::string_view ToUtf8(std::string_view bytes, std::string& scratch);
  std::string ToUtf8(std::string_view bytes);
  // The same for a zero-terminated text; null is empty.
  std::string ToUtf8(const char* bytes) { return ToUtf8(bytes == nullptr ? std::string_view() : bytes); }

 private:
  std::string name_;
  bool auto_ = false;
  std::unique_ptr<CodePage> codePage_;  // Windows-1250 for "auto"
};

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

#endif
