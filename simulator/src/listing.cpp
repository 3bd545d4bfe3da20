#include "zefosim/listing.h"

#include <algorithm>

namespace zefosim {
namespace {

// Bytes that are neither a line end nor a field separator, printable or not.
std::string garbage(std::uint64_t position) {
  std::string text;
  std::uint32_t state = static_cast<std::uint32_t>(position) * 2654435761U + 12345U;
  for (int i = 0; i < 40; ++i) {
    state = state * 1103515245U + 12345U;
    auto byte = static_cast<char>((state >> 16) & 0xFF);
    if (byte == '\r' || byte == '\n' || byte == ';' || byte == '\0') byte = '#';
    text += byte;
  }
  return text + "\r\n";
}

}  // namespace

Listing::Listing(std::shared_ptr<const RecordSource> records, DeviceIdentity identity, Faults faults)
    : records_(std::move(records)), identity_(std::move(identity)), faults_(faults) {
  if (!faults_.burst) return;
  for (std::uint64_t position = 1; position <= count(); ++position)
    burst_ += lineBefore(position) + recordLine(position);
  burst_ += kEndLine;
}

std::string Listing::headerLine(int number) const {
  switch (number) {
    case 1:
      return "Type:" + identity_.type + "\r\n";
    case 2:
      return "Serial number:" + identity_.serialNumber + "\r\n";
    case 3:
      return "Production date:" + identity_.productionDate + "\r\n";
    case 4:
      return "Records:" + (faults_.badCount ? std::string("unknown") : std::to_string(count())) + "\r\n";
    default:
      return std::string(kColumnHeader);
  }
}

std::string Listing::recordLine(std::uint64_t position) const {
  auto line = records_->line(position);
  if (position == faults_.badRecordNumberAt) {
    const auto firstField = std::min(line.find(';'), line.size() - 2);
    line.replace(0, firstField, "No" + std::to_string(count() - position + 1));
  }
  if (position == faults_.missingFieldAt) {
    if (const auto lastSeparator = line.rfind(';'); lastSeparator != std::string::npos) {
      line.erase(lastSeparator);
      line += "\r\n";
    }
  }
  if (position == faults_.overlongAt && line.size() < faults_.overlongBytes) {
    line.insert(line.size() - 2, faults_.overlongBytes - line.size(), ' ');
  }
  if (faults_.zeroBytes) line.insert(line.size() - 2, 1, '\0');
  return line;
}

std::string Listing::lineBefore(std::uint64_t position) const {
  return position == faults_.garbageAt ? garbage(position) : std::string();
}

}  // namespace zefosim
