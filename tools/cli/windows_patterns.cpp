#include "windows_patterns.h"

namespace zefocli {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t RepeatCount(std::string_view text, std::size_t from) {
  std::size_t count = 1;
  while (from + count < text.size() && text[from + count] == text[from]) ++count;
  return count;
}

// Text the pattern must show as it stands: letters quoted, a quote doubled.
void AppendLiteral(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\'') {
      out += "''";
    } else if (IsAsciiLetter(c)) {
      out += '\'';
      out += c;
      out += '\'';
    } else {
      out += c;
    }
  }
}

// Windows' quoted text from an opening quote to its closing one ('' for a
// quote inside); moves `at` past it.
std::string QuotedText(std::string_view picture, std::size_t& at) {
  std::string text;
  ++at;
  while (at < picture.size()) {
    if (picture[at] == '\'') {
      if (at + 1 < picture.size() && picture[at + 1] == '\'') {
        text += '\'';
        at += 2;
        continue;
      }
      ++at;
      break;
    }
    text += picture[at++];
  }
  return text;
}

// Walks a picture: each run of a letter Windows reads (`letters`) goes to
// `field` with its length; everything else is literal text.
template <typename Field>
std::string Convert(std::string_view picture, std::string_view letters, Field field) {
  std::string out;
  for (std::size_t at = 0; at < picture.size();) {
    const char c = picture[at];
    if (c == '\'') {
      AppendLiteral(out, QuotedText(picture, at));
      continue;
    }
    if (letters.find(c) == std::string_view::npos) {
      AppendLiteral(out, std::string_view(&picture[at], 1));
      ++at;
      continue;
    }
    const std::size_t repeat = RepeatCount(picture, at);
    field(out, c, repeat);
    at += repeat;
  }
  return out;
}

}  // namespace

std::string DatePatternOfWindowsPicture(std::string_view picture) {
  return Convert(picture, "dMyg", [](std::string& out, char letter, std::size_t repeat) {
    switch (letter) {
      case 'd':
      case 'M':
        // Past four letters Windows reads the longest form, as the cells do.
        out.append(repeat > 4 ? 4 : repeat, letter);
        break;
      case 'y':
        out += "yyyy";
        break;
      default:
        break;  // the era
    }
  });
}

std::string TimePatternOfWindowsPicture(std::string_view picture) {
  return Convert(picture, "hHmst", [](std::string& out, char letter, std::size_t repeat) {
    if (letter == 't') {
      out += "Ap";
      return;
    }
    out.append(repeat > 2 ? 2 : repeat, letter);
  });
}

}  // namespace zefocli
