#include "library_read.h"

#include <stdexcept>

ReadToArchive ReadFromLibrary(CZEFOScaleInterface& scale, std::int64_t count, std::int64_t& unreadable) {
  const DeviceInfo info = scale.GetDeviceInfo();
  ReadToArchive read;
  read.scale = {info.type == nullptr ? QString() : QString::fromLocal8Bit(info.type), info.serialNumber};
  read.columnHeader = info.info5 == nullptr ? QString() : QString::fromLocal8Bit(info.info5);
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
