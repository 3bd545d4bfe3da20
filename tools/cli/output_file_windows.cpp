#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli_errors.h"
#include "output_file.h"

namespace zefocli {
namespace {

std::string RuntimeWords() { return std::strerror(errno); }

std::string SystemWords(DWORD error) {
  char* text = nullptr;
  const DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = length > 0 ? std::string(text, length) : "system error " + std::to_string(error);
  if (text != nullptr) ::LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words;
}

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FolderOf(const std::string& path) {
  const auto slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryFolder() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) return ".";
  std::string text(folder, length);
  if (text.size() > 1 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return text;
}

// Creates a file of a name nobody uses yet: the prefix and a number.
// Returns its name; the system's error when it cannot.
std::string CreateUniqueFile(const std::string& prefix, DWORD& error) {
  const unsigned long long seed = ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%06llx", (seed + attempt * 7919ULL) & 0xFFFFFFULL);
    const std::string name = prefix + suffix;
    const HANDLE file =
        ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return name;
    }
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A device such as NUL or CON, which the records are copied into.
bool IsDevice(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
}

bool WriteAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int written = ::_write(descriptor, data, chunk);
    if (written < 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

OutputFile::OutputFile(std::string target, std::string contents, const OutputFile*)
    : target_(std::move(target)), contents_(std::move(contents)), file_(target_) {
  if (!ToStandardOutput() && IsFolder(target_)) {
    throw FailedError("cannot write " + target_ + ": " + std::strerror(EISDIR));
  }
  copied_ = ToStandardOutput() || IsDevice(target_);
  const std::string prefix =
      copied_ ? TemporaryFolder() + "\\zefoscale-cli" : FolderOf(target_) + "\\." + NameOf(target_);
  DWORD error = 0;
  temporary_ = CreateUniqueFile(prefix, error);
  if (temporary_.empty()) {
    throw FailedError("cannot write " +
                      (ToStandardOutput() ? std::string("a temporary file in ") + FolderOf(prefix) : target_) + ": " +
                      SystemWords(error));
  }
}

OutputFile::~OutputFile() {
  if (!done_) ::DeleteFileA(temporary_.c_str());
}

void OutputFile::MoveTo(const std::string& path) {
  if (::MoveFileExA(temporary_.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    throw FailedError("cannot rename " + temporary_ + " to " + path + ": " + SystemWords(::GetLastError()));
  }
  done_ = true;
}

void OutputFile::CopyTo(int target, const std::string& name) {
  const int descriptor = ::_open(temporary_.c_str(), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) throw FailedError("cannot read " + temporary_ + ": " + RuntimeWords());
  std::vector<char> block(1 << 20);
  bool copied = true;
  for (;;) {
    const int got = ::_read(descriptor, block.data(), static_cast<unsigned>(block.size()));
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    if (!WriteAll(target, block.data(), static_cast<std::size_t>(got))) {
      copied = false;
      break;
    }
  }
  const std::string reason = copied ? std::string() : RuntimeWords();
  ::_close(descriptor);
  if (!copied) throw FailedError("cannot write " + contents_ + " to " + name + ": " + reason);
}

void OutputFile::CopyOut() {
  if (ToStandardOutput()) {
    // The records' bytes as they are: no CR added before each LF.
    ::_setmode(1, _O_BINARY);
    CopyTo(1, "standard output");
    return;
  }
  const int descriptor = ::_open(target_.c_str(), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) throw FailedError("cannot write " + target_ + ": " + RuntimeWords());
  try {
    CopyTo(descriptor, target_);
  } catch (...) {
    ::_close(descriptor);
    throw;
  }
  ::_close(descriptor);
}

BufferedFile::BufferedFile(const std::string& path) : path_(path) {
  descriptor_ = ::_open(path.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
  if (descriptor_ < 0) throw FailedError("cannot write " + path + ": " + RuntimeWords());
  buffer_.reserve(kFlushBytes + 4096);
}

BufferedFile::~BufferedFile() {
  if (descriptor_ >= 0) ::_close(descriptor_);
}

void BufferedFile::Flush() {
  if (!WriteAll(descriptor_, buffer_.data(), buffer_.size())) {
    throw FailedError("cannot write " + path_ + ": " + RuntimeWords());
  }
  buffer_.clear();
}

void BufferedFile::Close() {
  Flush();
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::_close(descriptor) != 0) throw FailedError("cannot write " + path_ + ": " + RuntimeWords());
}

}  // namespace zefocli
