#include "text_codes.h"

#include <cstring>

namespace {

std::uint64_t Load(const char* bytes, std::size_t size) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, size);
  return value;
}

// Cells hold a few dozen bytes at most, most of them fewer than sixteen: the
// first and last bytes and the length tell them apart well enough for a
// table that compares the texts anyway. Fixed-size loads only: a copy of a
// length unknown here would be a call.
std::uint64_t HashOf(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  if (size >= 8) {
    head = Load(bytes, 8);
    tail = Load(bytes + size - 8, 8);
  } else if (size >= 4) {
    head = Load(bytes, 4) | Load(bytes + size - 4, 4) << 32;
  } else if (size > 0) {
    head = static_cast<unsigned char>(bytes[0]) | std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << 8 |
           std::uint64_t{static_cast<unsigned char>(bytes[size - 1])} << 16;
  }
  std::uint64_t hash = (head ^ 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
  hash ^= (tail + size) * 0x94D049BB133111EBULL;
  return hash ^ (hash >> 31);
}

constexpr std::size_t kFirstSlots = 16;

}  // namespace

std::uint32_t TextCodes::CodeOf(std::string_view text) {
  // A scale's rows come in runs of one unit, product and user.
  if (last_ < Count() && Text(last_) == text) return last_;
  if (slots_.empty()) slots_.assign(kFirstSlots, 0);
  const std::uint64_t hash = HashOf(text);
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) {
    const std::uint32_t code = slots_[slot] - 1;
    if (hashes_[code] == hash && Text(code) == text) return last_ = code;
    slot = (slot + 1) & mask;
  }
  const std::uint32_t code = Count();
  bytes_ += text;
  ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  hashes_.push_back(hash);
  slots_[slot] = code + 1;
  last_ = code;
  // At most half full: a probe ends after a slot or two.
  if (ends_.size() * 2 > slots_.size()) Grow();
  return code;
}

std::string_view TextCodes::Text(std::uint32_t code) const {
  const std::uint32_t begin = code == 0 ? 0 : ends_[code - 1];
  return std::string_view(bytes_).substr(begin, ends_[code] - begin);
}

void TextCodes::Grow() {
  std::vector<std::uint32_t> grown(slots_.size() * 2, 0);
  const std::size_t mask = grown.size() - 1;
  for (std::uint32_t code = 0; code < Count(); ++code) {
    std::size_t slot = hashes_[code] & mask;
    while (grown[slot] != 0) slot = (slot + 1) & mask;
    grown[slot] = code + 1;
  }
  slots_ = std::move(grown);
}
