#include "record_chain.h"

#include <algorithm>
#include <charconv>

namespace {

// At most three bytes of UTF-8 per UTF-16 unit, or two for an escaped one.
constexpr qsizetype kMostBytesPerUnit = 3;
// The longest number to_chars writes: a 64-bit integer or a float.
constexpr qsizetype kMostNumberBytes = 32;

// Writes the text's UTF-8, escaped, at `out`; returns the end. Most texts are
// ASCII: their bytes are taken straight from the UTF-16 without a converted
// copy.
char* PutEscaped(char* out, QStringView text) {
  const auto put = [&out](char c) {
    if (c == '\\' || c == '|') *out++ = '\\';
    *out++ = c;
  };
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (ascii) {
    for (const QChar c : text) put(static_cast<char>(c.unicode()));
    return out;
  }
  for (const char c : text.toUtf8()) put(c);
  return out;
}

template <class Number>
char* PutNumber(char* out, Number value) {
  return std::to_chars(out, out + kMostNumberBytes, value).ptr;
}

void AppendEscaped(QByteArray& out, QStringView text) {
  const qsizetype start = out.size();
  out.resize(start + kMostBytesPerUnit * text.size());
  out.resize(PutEscaped(out.data() + start, text) - out.constData());
}

}  // namespace

QByteArray CanonicalText(const ArchiveRecord& record) {
  QByteArray out;
  CanonicalTextInto(out, record);
  return out;
}

void CanonicalTextInto(QByteArray& out, const ArchiveRecord& record) {
  // Written through a pointer into room for the longest text, then cut to
  // its length: the buffer's memory is kept for the next record.
  constexpr qsizetype kNumbers = 8;
  constexpr qsizetype kSeparatorsAndStability = 12;
  out.resize(kNumbers * kMostNumberBytes + kSeparatorsAndStability +
             kMostBytesPerUnit *
                 (record.date.size() + record.time.size() + record.userId.size() + record.productId.size()));
  char* end = out.data();
  end = PutNumber(end, static_cast<qlonglong>(record.recordNumber));
  *end++ = '|';
  end = PutEscaped(end, record.date);
  *end++ = '|';
  end = PutEscaped(end, record.time);
  *end++ = '|';
  end = PutNumber(end, record.number);
  *end++ = '|';
  end = PutEscaped(end, record.userId);
  *end++ = '|';
  end = PutEscaped(end, record.productId);
  for (const float mass : {record.net, record.gross, record.tare}) {
    *end++ = '|';
    end = PutNumber(end, mass);
  }
  *end++ = '|';
  end = PutNumber(end, record.unit);
  *end++ = '|';
  end = PutNumber(end, record.decimals);
  *end++ = '|';
  *end++ = record.stable ? '1' : '0';
  out.resize(end - out.constData());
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
