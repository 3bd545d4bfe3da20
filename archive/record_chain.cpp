#include "record_chain.h"

#include <algorithm>
#include <charconv>

namespace {

void AppendEscapedByte(QByteArray& out, char c) {
  if (c == '\\' || c == '|') out += '\\';
  out += c;
}

// The text's UTF-8, escaped. Most texts are ASCII: their bytes are taken
// straight from the UTF-16 without a converted copy.
void AppendEscaped(QByteArray& out, QStringView text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (ascii) {
    for (const QChar c : text) AppendEscapedByte(out, static_cast<char>(c.unicode()));
    return;
  }
  for (const char c : text.toUtf8()) AppendEscapedByte(out, c);
}

template <class Number>
void AppendNumber(QByteArray& out, Number value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<qsizetype>(end - text));
}

}  // namespace

QByteArray CanonicalText(const ArchiveRecord& record) {
  QByteArray out;
  CanonicalTextInto(out, record);
  return out;
}

void CanonicalTextInto(QByteArray& out, const ArchiveRecord& record) {
  // Emptied, its memory kept for the next record.
  out.resize(0);
  out.reserve(128);
  AppendNumber(out, static_cast<qlonglong>(record.recordNumber));
  out += '|';
  AppendEscaped(out, record.date);
  out += '|';
  AppendEscaped(out, record.time);
  out += '|';
  AppendNumber(out, record.number);
  out += '|';
  AppendEscaped(out, record.userId);
  out += '|';
  AppendEscaped(out, record.productId);
  for (const float mass : {record.net, record.gross, record.tare}) {
    out += '|';
    AppendNumber(out, mass);
  }
  out += '|';
  AppendNumber(out, record.unit);
  out += '|';
  AppendNumber(out, record.decimals);
  out += '|';
  out += record.stable ? '1' : '0';
}

Sha256Digest ChainStart(const ScaleIdentity& scale) {
  QByteArray identity = "scale|";
  AppendEscaped(identity, scale.type);
  identity += '|';
  identity += QByteArray::number(scale.serialNumber);
  return Sha256Of({identity});
}

Sha256Digest NextLink(const Sha256Digest& previousLink, const QByteArray& canonicalText) {
  // The hex digits, as the links were first written and hashed.
  const Sha256Hex previous = HexDigitsOf(previousLink);
  return Sha256Of({QByteArrayView(previous.data(), static_cast<qsizetype>(previous.size())), "\n", canonicalText});
}

Sha256Digest ContentDigest(const QByteArray& canonicalText) { return Sha256Of({canonicalText}); }
