#include "chain_verify.h"

#include "record_chain.h"

ChainCheck VerifyChain(const ArchivedScale& scale, const std::vector<StoredRecord>& records) {
  ChainCheck check;
  Sha256Digest link = ChainStart(scale.identity);
  for (const StoredRecord& stored : records) {
    const qlonglong expected = check.checked + 1;
    if (stored.position != expected) {
      check.firstBreak = ChainBreak{expected, stored.record,
                                    QStringLiteral("archive position %1 is missing or out of order (found %2)")
                                        .arg(expected)
                                        .arg(stored.position)};
      return check;
    }
    link = NextLink(link, CanonicalText(stored.record));
    if (link != stored.link) {
      check.firstBreak =
          ChainBreak{stored.position, stored.record, QStringLiteral("its content or a record before it was changed")};
      return check;
    }
    ++check.checked;
  }
  if (check.checked != scale.recordCount || link != scale.lastLink) {
    check.firstBreak = ChainBreak{check.checked + 1, std::nullopt,
                                  QStringLiteral("the chain ends after %1 records, the scale's entry expects %2")
                                      .arg(check.checked)
                                      .arg(scale.recordCount)};
  }
  return check;
}

QString DescribeBreak(const ChainBreak& broken) {
  if (!broken.record) return QStringLiteral("archive position %1: %2").arg(broken.position).arg(broken.reason);
  return QStringLiteral("record %1 of %2 %3 (archive position %4): %5")
      .arg(broken.record->recordNumber)
      .arg(QString::fromUtf8(broken.record->date), QString::fromUtf8(broken.record->time))
      .arg(broken.position)
      .arg(broken.reason);
}
