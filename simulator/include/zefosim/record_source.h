#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zefosim {

// The alibi memory as the scale lists it. Positions count in listing order:
// 1 is the first record line sent (the newest record).
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual std::uint64_t count() const = 0;
  // The record line at a position from 1 to count(), CR LF included.
  virtual std::string line(std::uint64_t position) const = 0;
};

// Records made up from (count, seed) on demand, so that a million of them
// cost no memory. The same count and seed always give the same lines.
class GeneratedRecords final : public RecordSource {
 public:
  GeneratedRecords(std::uint64_t count, std::uint32_t seed);
  std::uint64_t count() const override { return count_; }
  std::string line(std::uint64_t position) const override;

 private:
  std::uint64_t count_;
  std::uint32_t seed_;
};

// Record lines taken from a text file, one per line, in file order. Empty lines
// are skipped; a line without CR LF gets it.
class FileRecords final : public RecordSource {
 public:
  explicit FileRecords(const std::string& path);  // throws std::runtime_error naming the file
  std::uint64_t count() const override { return lines_.size(); }
  std::string line(std::uint64_t position) const override { return lines_.at(position - 1); }

 private:
  std::vector<std::string> lines_;
};

// The generator or the file, as the options ask.
std::shared_ptr<const RecordSource> makeRecordSource(std::uint64_t count, std::uint32_t seed,
                                                     const std::string& recordsFile);

}  // namespace zefosim
