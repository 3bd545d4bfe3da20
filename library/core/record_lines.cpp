#include "core/record_lines.h"

#include <algorithm>
#include <cstring>

namespace zefo {

void RecordLines::Clear() {
  std::lock_guard lock(mutex_);
  blocks_.clear();
  lines_.clear();
}

void RecordLines::Append(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < line.size()) {
    // An overlong line gets a block of its own size.
    const std::size_t capacity = std::max(kBlockBytes, line.size());
    blocks_.push_back({std::make_unique<char[]>(capacity), capacity, 0});
  }
  Block& block = blocks_.back();
  std::memcpy(block.bytes.get() + block.used, line.data(), line.size());
  lines_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.used)});
  block.used += line.size();
}

std::size_t RecordLines::Size() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::string RecordLines::At(std::size_t index) const {
  std::string line;
  CopyLine(index, line);
  return line;
}

void RecordLines::CopyLine(std::size_t index, std::string& into) const {
  std::lock_guard lock(mutex_);
  const Line& line = lines_.at(index);
  const bool nextInBlock = index + 1 < lines_.size() && lines_[index + 1].block == line.block;
  const std::size_t end = nextInBlock ? lines_[index + 1].offset : blocks_[line.block].used;
  into.assign(blocks_[line.block].bytes.get() + line.offset, end - line.offset);
}

}  // namespace zefo
