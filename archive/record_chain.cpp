#include "record_chain.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace {

// At most two bytes for each of a text's: an escaped one.
constexpr qsizetype kMostBytesPerByte = 2;
// The longest number to_chars writes: a 64-bit integer or a float.
constexpr qsizetype kMostNumberBytes = 32;

// Writes the text's bytes, escaped, at `out`; returns the end. Records
// archived before the bytes were kept were hashed through the UTF-8 of their
// decoded text: their bytes are read back as that UTF-8, which gives the
// same canonical text.
char* PutEscaped(char* out, QByteArrayView text) {
  for (const char c : text) {
    if (c == '\\' || c == '|') *out++ = '\\';
    *out++ = c;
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
             kMostBytesPerByte *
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

void AppendEscaped(QByteArray& out, QByteArrayView text) {
  const qsizetype start = out.size();
  out.resize(start + kMostBytesPerByte * text.size());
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
  AppendEscaped(identity, scale.type.toUtf8());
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
