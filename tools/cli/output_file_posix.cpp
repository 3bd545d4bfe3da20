#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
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

// The file a target names: the target itself, or the file its symbolic
// link (or chain of links) leads to, which need not exist yet.
std::string FileNamedBy(const std::string& target) {
  std::string path = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::vector<char> text(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length <= 0) return path;
    const std::string next(text.data(), static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
  }
  return path;  // a loop of links: stat() names it
}

// Temporary files a signal removes before it ends the program, so that an
// interrupted or hung-up run leaves none behind. The handler only reads
// these slots and calls unlink(), both safe in a signal handler.
struct TemporarySlot {
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};
std::array<TemporarySlot, 8> temporaries;
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

// The signals whose default ends the program and that can be caught.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load()) ::unlink(slot.path);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void RemoveTemporariesOnSignals() {
  static const bool installed = [] {
    for (const int signal : kEndingSignals) {
      struct sigaction current {};
      // A signal the caller chose to ignore (nohup) stays ignored.
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = RemoveTemporariesAndEnd;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
    // A closed pipe or a file size limit fails the write with its reason
    // instead of ending the program silently.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)installed;
}

int RegisterTemporary(const std::string& path) {
  for (std::size_t i = 0; i < temporaries.size(); ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.used.load() || path.size() >= sizeof slot.path) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void UnregisterTemporary(int registration) {
  if (registration >= 0) temporaries[static_cast<std::size_t>(registration)].used.store(false);
}

unsigned NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string target, std::string contents, const OutputFile* newLike)
    : target_(std::move(target)), contents_(std::move(contents)) {
  RemoveTemporariesOnSignals();
  struct stat existing {};
  bool exists = false;
  if (!ToStandardOutput()) {
    file_ = FileNamedBy(target_);
    exists = ::stat(file_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) throw FailedError("cannot write " + target_ + ": " + SystemWords());
    if (exists && S_ISDIR(existing.st_mode))
      throw FailedError("cannot write " + target_ + ": " + std::strerror(EISDIR));
  }
  copied_ = ToStandardOutput() || (exists && !S_ISREG(existing.st_mode));
  mode_ = exists ? existing.st_mode & 07777 : newLike != nullptr ? newLike->mode_ : NewFileMode();
  std::string pattern;
  if (copied_) {
    const char* folder = std::getenv("TMPDIR");
    pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/zefoscale-cli.XXXXXX";
  } else {
    pattern = FolderOf(file_) + "/." + NameOf(file_) + ".XXXXXX";
  }
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // No signal between the file's creation and its registration.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  const int error = errno;
  if (descriptor >= 0) registration_ = RegisterTemporary(name.data());
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (descriptor < 0) {
    throw FailedError("cannot write " +
                      (ToStandardOutput() ? std::string("a temporary file in ") + FolderOf(pattern) : target_) + ": " +
                      std::strerror(error));
  }
  temporary_ = name.data();
  // The file gets the rights of the file it replaces, not mkstemp's 0600.
  ::fchmod(descriptor, copied_ ? NewFileMode() : mode_);
  ::close(descriptor);
}

OutputFile::~OutputFile() {
  if (!done_) ::unlink(temporary_.c_str());
  UnregisterTemporary(registration_);
}

void OutputFile::MoveTo(const std::string& path) {
  if (::rename(temporary_.c_str(), path.c_str()) != 0) {
    throw FailedError("cannot rename " + temporary_ + " to " + path + ": " + SystemWords());
  }
  done_ = true;
  UnregisterTemporary(registration_);
  registration_ = -1;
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
  if (!copied) throw FailedError("cannot write " + contents_ + " to " + name + ": " + reason);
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
