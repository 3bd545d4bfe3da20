#ifndef ZEFO_CORE_RECORD_LINES_H
#define ZEFO_CORE_RECORD_LINES_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zefo {

// The record lines of one listing, as received, packed into large blocks:
// a million lines cost little more than their characters. The listener
// appends while another thread may already read the lines stored.
class RecordLines {
 public:
  void Clear();
  void Append(std::string_view line);
  std::size_t Size() const;
  // A copy of line `index`, from 0; std::out_of_range past the end.
  std::string At(std::size_t index) const;
  // The same into `into`, whose buffer is used again: nothing is allocated
  // when it is large enough already.
  void CopyLine(std::size_t index, std::string& into) const;

 private:
  static constexpr std::size_t kBlockBytes = 1 << 20;

  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  // Where a line starts; it ends where the next line of its block starts,
  // or at the block's used end. Eight bytes a line: a million lines' entries
  // weigh 8 MB, not 12.
  struct Line {
    std::uint32_t block;
    std::uint32_t offset;
  };

  mutable std::mutex mutex_;  // guards blocks_ and lines_
  std::vector<Block> blocks_;
  std::vector<Line> lines_;
};

}  // namespace zefo

#endif
