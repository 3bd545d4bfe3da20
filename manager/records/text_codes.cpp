#include "text_codes.h"

#include <cstring>

namespace {

// Cells hold a few dozen bytes at most, most of them fewer than sixteen: the
// first and last eight bytes and the length tell them apart well enough for
// a table that compares the texts anyway.
std::uint64_t HashOf(std::string_view text) {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  const std::size_t size = text.size();
  if (size >= sizeof head) {
    std::memcpy(&head, text.data(), sizeof head);
    std::memcpy(&tail, text.data() + size - sizeof tail, sizeof tail);
  } else {
    // Byte by byte: a copy of a length unknown here would be a call.
    for (std::size_t i = 0; i < size; ++i) head |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  }
  std::uint64_t hash = (head ^ 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
  hash ^= (tail + size) * 0x94D049BB133111EBULL;
  return hash ^ (hash >> 31);
}

constexpr std::size_t kFirstSlots = 16;

}  // namespace

std::uint32_t TextCodes::CodeOf(std::string_view text) {
  if (slots_.empty()) slots_.assign(kFirstSlots, 0);
  const std::uint64_t hash = HashOf(text);
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) {
    const std::uint32_t code = slots_[slot] - 1;
    if (hashes_[code] == hash && Text(code) == text) return code;
    slot = (slot + 1) & mask;
  }
  const std::uint32_t code = Count();
  bytes_ += text;
  ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  hashes_.push_back(hash);
  slots_[slot] = code + 1;
  // At most half full: a probe ends after a slot or two.
  if (ends_.size() * 2 > slots_.size()) Grow();
  return code;
}

std::string_view TextCodes::Text(std::uint32_t code) const {
  const std::uint32_t begin = code == 0 ? 0 : ends_[code - 1];
  return std::string_view(bytes_).substr(begin, ends_[code] - begin);
}

void TextCodes::Clear() {
  bytes_.clear();
  ends_.clear();
  hashes_.clear();
  slots_.clear();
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
