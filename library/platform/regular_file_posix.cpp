#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace zefo {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadRegularFile(const std::string& path, const std::string& name, std::size_t limit, std::string& bytes,
                     std::string& failure) {
  bytes.clear();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    failure = "cannot open " + name + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    failure = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    failure = name + " is not a regular file (" + KindOf(status.st_mode) + ")";
    return false;
  }
  bytes.resize(limit + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    if (read == 0) break;
    if (read < 0) {
      if (errno == EINTR) continue;
      failure = "cannot read " + name + ": " + std::strerror(errno);
      bytes.clear();
      return false;
    }
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return true;
}

}  // namespace zefo
