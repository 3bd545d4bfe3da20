#ifndef ZEFO_ARCHIVE_CHECKSUM_LINE_H
#define ZEFO_ARCHIVE_CHECKSUM_LINE_H

#include <string>
#include <string_view>

// One line of a checksum file as sha256sum writes it: the digest in hex, two
// blanks, the file's name, LF. A name holding a backslash, a line feed or a
// carriage return is written escaped (\\, \n, \r) with a backslash before
// the digest, the form `sha256sum -c` reads back; any other name stays as it
// is. Plain C++: the tool without Qt writes the same lines.
inline std::string ChecksumLine(std::string_view hexDigest, std::string_view fileName) {
  std::string name;
  bool escaped = false;
  for (const char c : fileName) {
    const char* escape = c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
    escaped = escaped || escape != nullptr;
    if (escape != nullptr) {
      name += escape;
    } else {
      name += c;
    }
  }
  return (escaped ? "\\" : "") + std::string(hexDigest) + "  " + name + "\n";
}

#endif
