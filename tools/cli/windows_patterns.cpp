#include "windows_patterns.h"

namespace zefocli {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t RepeatCount(std::string_view text, std::size_t from) {
  std::size_t count = 1;
  while (from + count < text.size() && text[from + count] == text[from]) ++count;
  return count;
}

// Text the pattern must show as it stands: each run of letters quoted, a
// quote doubled. The whole text at once, since two quoted pieces side by
// side would read as one holding a quote.
void AppendLiteral(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!IsAsciiLetter(text[at])) {
      out += text[at] == '\'' ? std::string_view("''") : text.substr(at, 1);
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && IsAsciiLetter(text[end])) ++end;
    out += '\'';
    out += text.substr(at, end - at);
    out += '\'';
    at = end;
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
  std::string literal;
  for (std::size_t at = 0; at < picture.size();) {
    const char c = picture[at];
    if (c == '\'') {
      literal += QuotedText(picture, at);
      continue;
    }
    if (letters.find(c) == std::string_view::npos) {
      literal += c;
      ++at;
      continue;
    }
    AppendLiteral(out, literal);
    literal.clear();
    const std::size_t repeat = RepeatCount(picture, at);
    field(out, c, repeat);
    at += repeat;
  }
  AppendLiteral(out, literal);
  return out;
}

std::string_view WithoutOuterBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string DatePatternOfWindowsPicture(std::string_view picture) {
  // The era left out leaves its blank: none at either end.
  return std::string(WithoutOuterBlanks(Convert(picture, "dMyg", [](std::string& out, char letter, std::size_t repeat) {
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
  })));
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
