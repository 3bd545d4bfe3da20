#include "zefosim/line_splitter.h"

namespace zefosim {

bool LineSplitter::next(std::string_view& bytes, std::string& line, bool& overlong) {
  const auto end = bytes.find('\n');
  const auto piece = bytes.substr(0, end);
  if (!overflowed_) {
    if (pending_.size() + piece.size() > limit_) {
      overflowed_ = true;
      pending_.clear();
    } else {
      pending_.append(piece);
    }
  }
  if (end == std::string_view::npos) {
    bytes = {};
    return false;
  }
  bytes.remove_prefix(end + 1);
  if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
  line.swap(pending_);
  pending_.clear();
  overlong = overflowed_;
  overflowed_ = false;
  return true;
}

void LineSplitter::clear() {
  pending_.clear();
  overflowed_ = false;
}

}  // namespace zefosim
