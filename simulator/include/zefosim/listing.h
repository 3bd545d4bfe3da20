#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zefosim/options.h"
#include "zefosim/record_source.h"

namespace zefosim {

// The texts of an alibi listing, with the faults that change what a line
// holds already applied. Timing and silence faults are the engine's business.
class Listing {
 public:
  static constexpr int kHeaderLines = 5;
  static constexpr std::string_view kColumnHeader = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";
  static constexpr std::string_view kEndLine = "Malibiprn\r\n";

  Listing(std::shared_ptr<const RecordSource> records, DeviceIdentity identity, Faults faults);

  std::uint64_t count() const { return records_->count(); }

  // Header line 1 to 5, CR LF included.
  std::string headerLine(int number) const;
  // The record line at a listing position, as it is sent.
  std::string recordLine(std::uint64_t position) const;
  // What goes out in front of the record at a position, if anything.
  std::string lineBefore(std::uint64_t position) const;
  // With the burst fault: every record and the end line, as one reply. Made
  // at construction, so that a burst's first bytes go out as promptly as a
  // scale's; empty without the fault.
  const std::string& burst() const { return burst_; }

 private:
  std::shared_ptr<const RecordSource> records_;
  DeviceIdentity identity_;
  Faults faults_;
  std::string burst_;
};

}  // namespace zefosim
