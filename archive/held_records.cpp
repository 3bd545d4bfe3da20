#include "held_records.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "record_chain.h"

namespace {

auto KeyOf(const ArchiveRecord& record) { return std::tie(record.recordNumber, record.date, record.time); }

auto KeyOf(const ArchivedKey& archived) { return std::tie(archived.number, archived.date, archived.time); }

}  // namespace

std::vector<Held> HeldRecords(const std::vector<ArchiveRecord>& read, std::vector<ArchivedKey> archived) {
  // The read's records by key; those of one key in the read's order, which
  // decides which of them is the first. A read that comes sorted, as most
  // do, needs no table of its order.
  const bool readSorted = std::is_sorted(
      read.begin(), read.end(), [](const ArchiveRecord& a, const ArchiveRecord& b) { return KeyOf(a) < KeyOf(b); });
  std::vector<std::size_t> sortedOrder;
  if (!readSorted) {
    sortedOrder.resize(read.size());
    std::iota(sortedOrder.begin(), sortedOrder.end(), std::size_t{0});
    std::stable_sort(sortedOrder.begin(), sortedOrder.end(),
                     [&read](std::size_t a, std::size_t b) { return KeyOf(read[a]) < KeyOf(read[b]); });
  }
  // The index in the read of the record at that place in key order.
  const auto order = [&](std::size_t place) { return readSorted ? place : sortedOrder[place]; };
  std::sort(archived.begin(), archived.end(),
            [](const ArchivedKey& a, const ArchivedKey& b) { return KeyOf(a) < KeyOf(b); });

  std::vector<Held> held(read.size(), Held::New);
  auto archivedFrom = archived.begin();
  std::vector<Sha256Digest> contents;  // of the key at hand, so far
  for (std::size_t first = 0; first < read.size();) {
    const auto key = KeyOf(read[order(first)]);
    std::size_t end = first + 1;
    while (end < read.size() && KeyOf(read[order(end)]) == key) ++end;
    while (archivedFrom != archived.end() && KeyOf(*archivedFrom) < key) ++archivedFrom;
    auto archivedEnd = archivedFrom;
    while (archivedEnd != archived.end() && KeyOf(*archivedEnd) == key) ++archivedEnd;

    // A key that neither recurs in the read nor is archived: a new record.
    if (end - first > 1 || archivedFrom != archivedEnd) {
      contents.clear();
      for (auto archivedAt = archivedFrom; archivedAt != archivedEnd; ++archivedAt) {
        contents.push_back(archivedAt->digest);
      }
      for (std::size_t at = first; at < end; ++at) {
        const Sha256Digest digest = ContentDigest(CanonicalText(read[order(at)]));
        if (std::find(contents.begin(), contents.end(), digest) != contents.end()) {
          held[order(at)] = Held::Known;
          continue;
        }
        held[order(at)] = contents.empty() ? Held::New : Held::Conflict;
        contents.push_back(digest);
      }
    }
    archivedFrom = archivedEnd;
    first = end;
  }
  return held;
}
