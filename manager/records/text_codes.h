// Small numbers for the texts of a column: equal texts (byte for byte) get
// the same code, in the order they first appear. Grouping a million rows by
// product or unit then compares numbers, never text.
#ifndef ZEFO_MANAGER_TEXT_CODES_H
#define ZEFO_MANAGER_TEXT_CODES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextCodes {
 public:
  // The code of the text: a known text's, else the next one.
  std::uint32_t CodeOf(std::string_view text);
  // The text of a code CodeOf gave.
  std::string_view Text(std::uint32_t code) const;
  std::uint32_t Count() const { return static_cast<std::uint32_t>(ends_.size()); }

 private:
  void Grow();

  std::string bytes_;                  // the texts, back to back
  std::vector<std::uint32_t> ends_;    // where each code's text ends in bytes_
  std::vector<std::uint64_t> hashes_;  // each code's text hashed
  std::vector<std::uint32_t> slots_;   // open addressing: code + 1, 0 for free
  std::uint32_t last_ = 0;             // the code given last
};

#endif
