#include "modules/secret_text.h"

#include "platform/secure_wipe.h"

namespace zefo {

void SecretText::Wipe() {
  // The whole buffer, not only the current text: a shorter text may have
  // followed a longer one.
  text_.resize(text_.capacity());
  SecureWipe(text_.data(), text_.size());
  text_.clear();
}

void SecretText::Assign(std::string_view value) {
  Compose(value.size(), [value](std::string& text) { text.append(value); });
}

void SecretText::Compose(std::size_t capacity, const std::function<void(std::string&)>& fill) {
  Wipe();
  text_.reserve(capacity);
  fill(text_);
}

}  // namespace zefo
