#include <windows.h>

#include <charconv>

#include "scale_text_decoder.h"

namespace {

// The Windows API's converter, through UTF-16.
class WindowsCodePage final : public CodePage {
 public:
  explicit WindowsCodePage(UINT codePage) : codePage_(codePage) {}

  std::string ToUtf8(std::string_view bytes) override {
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int wideLength = ::MultiByteToWideChar(codePage_, 0, bytes.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(codePage_, 0, bytes.data(), length, wide.data(), wideLength);
    const int utf8Length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
  }

 private:
  UINT codePage_;
};

// "utf-8", "windows-1250", "cp1250" or "1250": the code page's number.
UINT CodePageNumber(std::string_view name) {
  if (name == "utf-8" || name == "utf8") return CP_UTF8;
  for (const std::string_view prefix : {std::string_view("windows-"), std::string_view("cp")}) {
    if (name.substr(0, prefix.size()) == prefix) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  UINT number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

}  // namespace

std::unique_ptr<CodePage> OpenCodePage(std::string_view name) {
  const UINT number = CodePageNumber(name);
  if (number == 0 || !::IsValidCodePage(number)) return nullptr;
  return std::make_unique<WindowsCodePage>(number);
}
