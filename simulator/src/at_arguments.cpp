#include "zefosim/at_arguments.h"

namespace zefosim {

std::optional<std::vector<AtArgument>> parseAtArguments(std::string_view text) {
  std::vector<AtArgument> arguments;
  std::size_t i = 0;
  while (true) {
    AtArgument argument;
    if (i < text.size() && text[i] == '"') {
      argument.quoted = true;
      ++i;
      bool closed = false;
      while (i < text.size() && !closed) {
        const char c = text[i++];
        if (c == '\\') {
          if (i == text.size()) return std::nullopt;
          argument.text += text[i++];
        } else if (c == '"') {
          closed = true;
        } else {
          argument.text += c;
        }
      }
      if (!closed) return std::nullopt;
      if (i < text.size() && text[i] != ',') return std::nullopt;
    } else {
      const auto comma = text.find(',', i);
      argument.text = std::string(text.substr(i, comma == std::string_view::npos ? text.size() - i : comma - i));
      i = comma == std::string_view::npos ? text.size() : comma;
    }
    arguments.push_back(std::move(argument));
    if (i >= text.size()) return arguments;
    ++i;  // the comma
  }
}

}  // namespace zefosim
