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
  // decides which of them is the first.
  std::vector<std::size_t> order(read.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto readKeyBefore = [&read](std::size_t a, std::size_t b) { return KeyOf(read[a]) < KeyOf(read[b]); };
  if (!std::is_sorted(order.begin(), order.end(), readKeyBefore)) {
    std::stable_sort(order.begin(), order.end(), readKeyBefore);
  }
  std::sort(archived.begin(), archived.end(),
            [](const ArchivedKey& a, const ArchivedKey& b) { return KeyOf(a) < KeyOf(b); });

  std::vector<Held> held(read.size(), Held::New);
  auto archivedFrom = archived.begin();
  std::vector<Sha256Digest> contents;  // of the key at hand, so far
  for (std::size_t first = 0; first < order.size();) {
    const auto key = KeyOf(read[order[first]]);
    std::size_t end = first + 1;
    while (end < order.size() && KeyOf(read[order[end]]) == key) ++end;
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
        const Sha256Digest digest = ContentDigest(CanonicalText(read[order[at]]));
        if (std::find(contents.begin(), contents.end(), digest) != contents.end()) {
          held[order[at]] = Held::Known;
          continue;
        }
        held[order[at]] = contents.empty() ? Held::New : Held::Conflict;
        contents.push_back(digest);
      }
    }
    archivedFrom = archivedEnd;
    first = end;
  }
  return held;
}
