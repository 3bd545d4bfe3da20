#include "archive_record.h"

namespace {

QByteArray TextOf(const char* text) { return text == nullptr ? QByteArray() : QByteArray(text); }

}  // namespace

ArchiveRecord ArchiveRecordOf(const AlibiRecord& record) {
  ArchiveRecord archived;
  archived.recordNumber = record.recordNumber;
  archived.date = TextOf(record.date);
  archived.time = TextOf(record.time);
  archived.number = record.number;
  archived.userId = TextOf(record.userId);
  archived.productId = TextOf(record.productId);
  archived.net = record.net;
  archived.gross = record.gross;
  archived.tare = record.tare;
  archived.unit = record.unit;
  archived.decimals = record.decimals;
  archived.stable = record.stable;
  return archived;
}

AlibiRecord AlibiRecordOf(const ArchiveRecord& record) {
  return {record.recordNumber,
          record.date.constData(),
          record.time.constData(),
          record.number,
          record.userId.constData(),
          record.productId.constData(),
          record.net,
          record.gross,
          record.tare,
          record.unit,
          record.decimals,
          record.stable};
}
