#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/regular_file.h"

namespace zefo {

bool ReadRegularFile(const std::string& path, const std::string& name, std::size_t limit, std::string& bytes,
                     std::string& failure) {
  bytes.clear();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) {
    failure = "cannot open " + name + ": " + std::strerror(ENOENT);
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    failure = name + " is not a regular file (" +
              (std::filesystem::is_directory(status) ? "a folder" : "a device or pipe") + ")";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    failure = "cannot open " + name;
    return false;
  }
  bytes.resize(limit + 1);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) {
    failure = "cannot read " + name;
    bytes.clear();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return true;
}

}  // namespace zefo
