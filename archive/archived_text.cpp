#include "archived_text.h"

ArchivedTextColumns ArchivedTextColumnsOf(const QByteArray& bytes, ScaleTextDecoder& decoder, std::string& scratch) {
  const std::string_view raw(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const std::string_view text = decoder.ToUtf8(raw, scratch);
  return {text, text != raw};
}

QByteArray ArchivedBytes(const QVariant& text, const QVariant& bytes) {
  if (bytes.isNull()) return text.toString().toUtf8();
  return bytes.toByteArray();
}
