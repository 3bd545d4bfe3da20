#include "record_chain.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace {

// At most three bytes of UTF-8 per UTF-16 unit, or two for an escaped one.
constexpr qsizetype kMostBytesPerUnit = 3;
// The longest number to_chars writes: a 64-bit integer or a float.
constexpr qsizetype kMostNumberBytes = 32;

// Writes the text's UTF-8, escaped, at `out`; returns the end. Most texts are
// ASCII: their bytes are taken straight from the UTF-16 in one pass, without
// a converted copy; a text that turns out not to be is written again from
// its start through its UTF-8.
char* PutEscaped(char* out, QStringView text) {
  const auto put = [&out](char c) {
    if (c == '\\' || c == '|') *out++ = '\\';
    *out++ = c;
  };
  char* const start = out;
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) {
      out = start;
      for (const char byte : text.toUtf8()) put(byte);
      return out;
    }
    put(static_cast<char>(c.unicode()));
  }
  return out;
}

template <class Number>
char* PutNumber(char* out, Number value) {
  return std::to_chars(out, out + kMostNumberBytes, value).ptr;
}

using MassDigits = CanonicalTextWriter::MassDigits;
static_assert(std::tuple_size_v<decltype(MassDigits::digits)> >= kMostNumberBytes);

// The mass's digits, from those of the same float before when there are.
char* PutMass(char* out, float mass, std::optional<MassDigits>* last) {
  if (last == nullptr) return PutNumber(out, mass);
  const auto bits = std::bit_cast<std::uint32_t>(mass);
  if (!last->has_value() || (*last)->bits != bits) {
    MassDigits& digits = last->emplace();
    digits.bits = bits;
    digits.size = static_cast<std::uint8_t>(PutNumber(digits.digits.data(), mass) - digits.digits.data());
  }
  return std::copy_n((*last)->digits.data(), (*last)->size, out);
}

// Writes the record's text into `out`, replacing what it held, with the
// masses' digits from `lastMasses` where one is given.
void CanonicalTextInto(QByteArray& out, const ArchiveRecord& record,
                       std::array<std::optional<MassDigits>, 3>* lastMasses) {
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
  const float masses[] = {record.net, record.gross, record.tare};
  for (std::size_t i = 0; i < std::size(masses); ++i) {
    *end++ = '|';
    end = PutMass(end, masses[i], lastMasses == nullptr ? nullptr : &(*lastMasses)[i]);
  }
  *end++ = '|';
  end = PutNumber(end, record.unit);
  *end++ = '|';
  end = PutNumber(end, record.decimals);
  *end++ = '|';
  *end++ = record.stable ? '1' : '0';
  out.resize(end - out.constData());
}

void AppendEscaped(QByteArray& out, QStringView text) {
  const qsizetype start = out.size();
  out.resize(start + kMostBytesPerUnit * text.size());
  out.resize(PutEscaped(out.data() + start, text) - out.constData());
}

}  // namespace

QByteArray CanonicalText(const ArchiveRecord& record) {
  QByteArray out;
  CanonicalTextInto(out, record, nullptr);
  return out;
}

const QByteArray& CanonicalTextWriter::TextOf(const ArchiveRecord& record) {
  CanonicalTextInto(text_, record, &lastMasses_);
  return text_;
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
