#include "output_file.h"

namespace zefocli {

void OutputFile::Commit() {
  if (copied_) {
    CopyOut();
  } else {
    MoveTo(target_);
  }
}

std::string OutputFile::KeepPartial() {
  if (copied_) {
    CopyOut();
    return ToStandardOutput() ? "standard output" : target_;
  }
  const std::string partial = target_ + ".partial";
  MoveTo(partial);
  return partial;
}

}  // namespace zefocli
