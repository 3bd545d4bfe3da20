#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli_errors.h"
#include "output_file.h"

namespace zefocli {
namespace {

std::string SystemWords() { return std::strerror(errno); }

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of `size` bytes, going on after a signal cut a write short.
bool WriteAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
  struct stat existing {};
  copied_ = ToStandardOutput() || (::stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode));
  std::string pattern;
  if (copied_) {
    const char* folder = std::getenv("TMPDIR");
    pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/zefoscale-cli.XXXXXX";
  } else {
    pattern = FolderOf(target_) + "/." + NameOf(target_) + ".XXXXXX";
  }
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) {
    throw FailedError("cannot write " +
                      (ToStandardOutput() ? std::string("a temporary file in ") + FolderOf(pattern) : target_) + ": " +
                      SystemWords());
  }
  temporary_ = name.data();
  // The file gets the rights any new file of the user would get, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  ::close(descriptor);
}

OutputFile::~OutputFile() {
  if (!done_) ::unlink(temporary_.c_str());
}

void OutputFile::MoveTo(const std::string& path) {
  if (::rename(temporary_.c_str(), path.c_str()) != 0) {
    throw FailedError("cannot rename " + temporary_ + " to " + path + ": " + SystemWords());
  }
  done_ = true;
}

void OutputFile::CopyTo(int target, const std::string& name) {
  const int descriptor = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw FailedError("cannot read " + temporary_ + ": " + SystemWords());
  std::vector<char> block(1 << 20);
  bool copied = true;
  for (;;) {
    const ssize_t got = ::read(descriptor, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    if (!WriteAll(target, block.data(), static_cast<std::size_t>(got))) {
      copied = false;
      break;
    }
  }
  const std::string reason = copied ? std::string() : SystemWords();
  ::close(descriptor);
  if (!copied) throw FailedError("cannot write the records to " + name + ": " + reason);
}

void OutputFile::CopyOut() {
  if (ToStandardOutput()) {
    CopyTo(STDOUT_FILENO, "standard output");
    return;
  }
  const int descriptor = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) throw FailedError("cannot write " + target_ + ": " + SystemWords());
  try {
    CopyTo(descriptor, target_);
  } catch (...) {
    ::close(descriptor);
    throw;
  }
  ::close(descriptor);
}

BufferedFile::BufferedFile(const std::string& path) : path_(path) {
  descriptor_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (descriptor_ < 0) throw FailedError("cannot write " + path + ": " + SystemWords());
  buffer_.reserve(kFlushBytes + 4096);
}

BufferedFile::~BufferedFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void BufferedFile::Flush() {
  if (!WriteAll(descriptor_, buffer_.data(), buffer_.size())) {
    throw FailedError("cannot write " + path_ + ": " + SystemWords());
  }
  buffer_.clear();
}

void BufferedFile::Close() {
  Flush();
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0) throw FailedError("cannot write " + path_ + ": " + SystemWords());
}

}  // namespace zefocli
