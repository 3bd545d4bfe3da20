#include "library_read.h"

#include <stdexcept>

namespace {

QString Decoded(const char* text, ScaleTextDecoder& decoder) {
  return text == nullptr ? QString() : QString::fromStdString(decoder.ToUtf8(text));
}

}  // namespace

ReadToArchive ReadFromLibrary(CZEFOScaleInterface& scale, std::int64_t count, std::int64_t& unreadable,
                              ScaleTextDecoder& decoder) {
  const DeviceInfo info = scale.GetDeviceInfo();
  ReadToArchive read;
  read.scale = {Decoded(info.type, decoder), info.serialNumber};
  read.columnHeader = Decoded(info.info5, decoder);
  read.encoding = decoder.Name();
  read.station = ThisStation();
  read.records.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  unreadable = 0;
  for (std::int64_t index = count; index >= 1; --index) {
    try {
      read.records.push_back(ArchiveRecordOf(scale.GetAlibiRecord(index)));
    } catch (const std::invalid_argument&) {
      ++unreadable;
    } catch (const std::out_of_range&) {
      ++unreadable;
    }
  }
  return read;
}
