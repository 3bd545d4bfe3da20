#include <QString>
#include <string_view>

#include "local_text.h"

namespace zefocli {

std::string Utf8OfLocal(const char* text) {
  if (text == nullptr) return {};
  for (const char c : std::string_view(text)) {
    if (static_cast<unsigned char>(c) >= 0x80) return QString::fromLocal8Bit(text).toStdString();
  }
  return text;
}

}  // namespace zefocli
