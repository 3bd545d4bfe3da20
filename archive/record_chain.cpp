#include "record_chain.h"

#include <QCryptographicHash>
#include <charconv>

namespace {

void AppendEscaped(QByteArray& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  for (const char c : utf8) {
    if (c == '\\' || c == '|') out += '\\';
    out += c;
  }
}

void AppendFloat(QByteArray& out, float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<int>(end - text));
}

QByteArray Sha256Hex(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

}  // namespace

QByteArray CanonicalText(const ArchiveRecord& record) {
  QByteArray out;
  out.reserve(128);
  out += QByteArray::number(static_cast<qlonglong>(record.recordNumber));
  out += '|';
  AppendEscaped(out, record.date);
  out += '|';
  AppendEscaped(out, record.time);
  out += '|';
  out += QByteArray::number(record.number);
  out += '|';
  AppendEscaped(out, record.userId);
  out += '|';
  AppendEscaped(out, record.productId);
  for (const float mass : {record.net, record.gross, record.tare}) {
    out += '|';
    AppendFloat(out, mass);
  }
  out += '|';
  out += QByteArray::number(record.unit);
  out += '|';
  out += QByteArray::number(record.decimals);
  out += '|';
  out += record.stable ? '1' : '0';
  return out;
}

QByteArray ChainStart(const ScaleIdentity& scale) {
  QByteArray identity = "scale|";
  AppendEscaped(identity, scale.type);
  identity += '|';
  identity += QByteArray::number(scale.serialNumber);
  return Sha256Hex(identity);
}

QByteArray NextLink(const QByteArray& previousLink, const QByteArray& canonicalText) {
  return Sha256Hex(previousLink + '\n' + canonicalText);
}

QByteArray ContentDigest(const QByteArray& canonicalText) { return Sha256Hex(canonicalText); }
