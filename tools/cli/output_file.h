#ifndef ZEFO_TOOLS_CLI_OUTPUT_FILE_H
#define ZEFO_TOOLS_CLI_OUTPUT_FILE_H

#include <optional>
#include <string>

namespace zefocli {

// Where the records of a read go. They are written to a temporary file
// first: beside the target, so that the final rename is atomic and a failed
// read never leaves a truncated file under the target's name; in the
// temporary folder when they go to standard output or to a target that is
// no regular file (/dev/null, a named pipe), which they are copied into. The
// temporary file is removed unless it is committed or kept, also when a
// signal ends the program. A target that is a symbolic link stays one: the
// file it names is replaced. A replaced file keeps its permissions.
class OutputFile {
 public:
  // An empty target means standard output; `contents` names what the file
  // holds, for messages ("the records"). A new file gets the permissions of
  // `newLike`'s file when given (a checksum beside its file), else those any
  // new file of the user gets. Throws FailedError when the target is a
  // folder or the temporary file cannot be created (a folder that does not
  // exist, no right to write there), before anything is asked of the scale.
  explicit OutputFile(std::string target, std::string contents = "the records", const OutputFile* newLike = nullptr);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& TemporaryPath() const { return temporary_; }
  bool ToStandardOutput() const { return target_.empty(); }
  // True when the output ends up in a regular file under the target's name.
  bool ToRegularFile() const { return !copied_; }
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
  std::string contents_;
  std::string file_;     // the file the target names: itself, or where its symbolic link leads
  unsigned mode_ = 0;    // the permissions the file gets
  bool copied_ = false;  // to standard output or into a target that is no regular file
  std::string temporary_;
  int registration_ = -1;  // the temporary file's place among those a signal removes
  bool done_ = false;
};

// FILE.sha256 for a CSV file written into a regular FILE: checked and
// prepared as early as FILE itself. Empty when no checksum is `wanted` or
// the output goes elsewhere.
std::optional<OutputFile> ChecksumBeside(const OutputFile& file, bool wanted);

// Writes `text` as the whole of the file and commits it.
void CommitText(OutputFile& file, const std::string& text);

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
