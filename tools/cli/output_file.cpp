#include "output_file.h"

namespace zefocli {

void OutputFile::Commit() {
  if (copied_) {
    CopyOut();
  } else {
    MoveTo(file_);
  }
}

std::optional<OutputFile> ChecksumBeside(const OutputFile& file, bool wanted) {
  if (!wanted || !file.ToRegularFile()) return std::nullopt;
  return std::optional<OutputFile>(std::in_place, file.Target() + ".sha256", "the checksum", &file);
}

void CommitText(OutputFile& file, const std::string& text) {
  {
    BufferedFile written(file.TemporaryPath());
    written.Buffer() = text;
    written.Close();
  }
  file.Commit();
}

std::string OutputFile::KeepPartial() {
  if (copied_) {
    CopyOut();
    return ToStandardOutput() ? "standard output" : target_;
  }
  const std::string partial = file_ + ".partial";
  MoveTo(partial);
  return partial;
}

}  // namespace zefocli
