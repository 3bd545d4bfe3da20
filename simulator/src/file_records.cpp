#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "zefosim/record_source.h"

namespace zefosim {

FileRecords::FileRecords(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("records file " + path + ": " + std::strerror(errno));
  std::string text;
  while (std::getline(file, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    text += "\r\n";
    lines_.push_back(std::move(text));
  }
  if (file.bad()) throw std::runtime_error("records file " + path + ": read error");
}

std::shared_ptr<const RecordSource> makeRecordSource(std::uint64_t count, std::uint32_t seed,
                                                     const std::string& recordsFile) {
  if (!recordsFile.empty()) return std::make_shared<FileRecords>(recordsFile);
  return std::make_shared<GeneratedRecords>(count, seed);
}

}  // namespace zefosim
