#include "receive_log.h"

#include <cstdio>

namespace zefosim {

void ReceiveLog::operator()(std::string_view bytes) const {
  if (!enabled_) return;
  std::string text = label_ + " <- \"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  text += "\"\n";
  std::fputs(text.c_str(), stderr);
}

}  // namespace zefosim
