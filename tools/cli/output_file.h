#ifndef ZEFO_TOOLS_CLI_OUTPUT_FILE_H
#define ZEFO_TOOLS_CLI_OUTPUT_FILE_H

#include <string>

namespace zefocli {

// Where the records of a read go. They are written to a temporary file
// first: beside the target, so that the final rename is atomic and a failed
// read never leaves a truncated file under the target's name; in the
// temporary folder when they go to standard output or to a target that is
// no regular file (/dev/null, a named pipe), which they are copied into. The
// temporary file is removed unless it is committed or kept.
class OutputFile {
 public:
  // An empty target means standard output. Throws FailedError when the
  // temporary file cannot be created (a folder that does not exist, no right
  // to write there), before anything is asked of the scale.
  explicit OutputFile(std::string target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& TemporaryPath() const { return temporary_; }
  bool ToStandardOutput() const { return target_.empty(); }
  const std::string& Target() const { return target_; }

  // The complete records: under the target's name, or copied to standard output.
  void Commit();
  // Records of a read that did not end well: under the target's name with
  // ".partial" added, or copied where the complete ones would be copied.
  // Returns where they went.
  std::string KeepPartial();

 private:
  void MoveTo(const std::string& path);
  void CopyTo(int descriptor, const std::string& name);
  void CopyOut();

  std::string target_;
  bool copied_ = false;  // to standard output or into a target that is no regular file
  std::string temporary_;
  bool done_ = false;
};

// A file written through a large buffer of our own: one system call per
// megabyte, never one per record.
class BufferedFile {
 public:
  // Opens the file for writing, truncating it; FailedError when it cannot.
  explicit BufferedFile(const std::string& path);
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  std::string& Buffer() { return buffer_; }
  // Hands the buffer to the file once it is large enough.
  void MaybeFlush() {
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  // Writes what is buffered and closes the file; FailedError when the
  // system refuses (a full disk).
  void Close();

 private:
  static constexpr std::size_t kFlushBytes = 1 << 20;
  void Flush();

  std::string path_;
  int descriptor_ = -1;
  std::string buffer_;
};

}  // namespace zefocli

#endif
