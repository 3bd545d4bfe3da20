// The ports a scale may be on: serial ports with the device behind each COM
// name, and the FTDI USB devices with their serial numbers.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "commands.h"
#include "connection.h"
#include "visible_text.h"

namespace zefocli {
namespace {

// The library's lists end each entry with CR LF; an entry may be empty.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int ListPorts(CZEFOScaleInterface& scale, const CliOptions& options) {
  ExpectArguments(options, 0, "no arguments");
  scale.SetConnectionKind(kSerial);
  // "COM7=/dev/pts/3" per port.
  for (const std::string& line : Lines(Text(scale.GetParameter("comportpaths")))) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::printf("%-8s %s\n", line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
  }
  scale.SetConnectionKind(kUsb);
  const std::string serials = Text(scale.GetParameter("serialnumbers"));
  if (serials == "?") {
    if (!options.quiet) std::fputs("no FTDI USB devices (none found, or FTDI's D2XX driver is missing)\n", stderr);
  } else {
    int device = 0;
    for (const std::string& serial : Lines(serials)) {
      const std::string name = "USB" + std::to_string(++device);
      std::printf("%-8s serial number %s\n", name.c_str(), VisibleText(serial).c_str());
    }
  }
  std::fflush(stdout);
  return kExitSuccess;
}

}  // namespace zefocli
