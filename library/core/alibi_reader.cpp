#include <algorithm>
#include <stdexcept>

#include "core/alibi_line_format.h"
#include "core/alibi_record_in_place.h"
#include "core/text_numbers.h"
#include "core/zefo_scale.h"

// Reading the scale's alibi memory: the header lines, one record line per
// request, the end line. Every read ends with exactly one final status.
namespace zefo {
namespace {

constexpr const char* kListingRequest = "Salibiprn\r\n";
constexpr const char* kNextRecordRequest = "Salibinext\r\n";

// The share of the listing done, from the count and the record number; a
// scale numbering its records otherwise still gives a fraction from 0 to 1.
double ProgressFraction(std::int64_t count, std::int64_t recordNumber) {
  const double fraction = (static_cast<double>(count) - static_cast<double>(recordNumber)) / static_cast<double>(count);
  return std::clamp(fraction, 0.0, 1.0);
}

}  // namespace

bool CZEFOScale::ReadAlibi(ProgressCallback progress, StatusCallback status) {
  if (FirmwareUpdateRunning()) return false;
  // The previous command's listener goes first: it may still report.
  if (!EndRunningCommand()) return false;
  progress_ = progress;
  status_ = status;
  retried_ = false;
  records_.Clear();
  recordNumbers_.clear();
  alibiPending_.store(true);
  // The listener starts waiting for header line 1: no reply can be seen
  // in any earlier state.
  return StartCommand(kStateAlibiType, kListingRequest, kAlibiSilenceMs);
}

void CZEFOScale::FinishAlibi(int status) {
  if (!alibiPending_.exchange(false)) return;
  // Needed only while the read runs; a million of them weigh 8 MB.
  std::vector<std::int64_t>().swap(recordNumbers_);
  if (status_ != nullptr) status_(status);
}

bool CZEFOScale::OnAlibiLine(int state, const std::string& line, int& remainingMs) {
  remainingMs = kAlibiSilenceMs;
  retried_ = false;
  try {
    switch (state) {
      case kStateAlibiType:
      case kStateAlibiSerial:
      case kStateAlibiProductionDate:
        SetInfoLine(static_cast<std::size_t>(state - kStateAlibiType), HeaderLineValue(line));
        SetCommandState(state + 1);
        return false;
      case kStateAlibiCount: {
        const auto count = ParseWholeNumber(TrimControl(HeaderLineValue(line)));
        if (!count || *count < 0) throw std::invalid_argument("unreadable record count: " + line);
        recordCount_.store(*count);
        SetCommandState(kStateAlibiColumns);
        return false;
      }
      case kStateAlibiColumns:
        SetInfoLine(4, line);
        SetCommandState(kStateAlibiRecords);
        if (status_ != nullptr) status_(kAlibiHeaderComplete);
        SendText(kNextRecordRequest);
        return false;
      default:
        break;
    }
    if (IsAlibiEndLine(line)) {
      FinishAlibi(ListingAddsUp() ? kAlibiListingComplete : kAlibiFailed);
      return true;
    }
    return OnAlibiRecordLine(line);
  } catch (const std::exception&) {
    FinishAlibi(kAlibiFailed);
    return true;
  }
}

bool CZEFOScale::OnAlibiRecordLine(const std::string& line) {
  const auto recordNumber = RecordNumberOfLine(line);
  if (!recordNumber) throw std::invalid_argument("unreadable record number: " + line);
  const std::int64_t count = recordCount_.load();
  if (count > 0 && progress_ != nullptr) progress_(ProgressFraction(count, *recordNumber));
  records_.Append(line);
  recordNumbers_.push_back(*recordNumber);
  // More records than announced: the listing cannot be trusted, and a
  // device that streams records forever is stopped here.
  if (recordNumbers_.size() > static_cast<std::uint64_t>(count)) {
    FinishAlibi(kAlibiFailed);
    return true;
  }
  SendText(kNextRecordRequest);
  return false;
}

bool CZEFOScale::ListingAddsUp() {
  if (recordNumbers_.size() != static_cast<std::uint64_t>(recordCount_.load())) return false;
  // A record answered twice in place of another has the right count.
  std::sort(recordNumbers_.begin(), recordNumbers_.end());
  return std::adjacent_find(recordNumbers_.begin(), recordNumbers_.end()) == recordNumbers_.end();
}

void CZEFOScale::OnAlibiTimeout(int state, int& remainingMs) {
  if (state == kStateAlibiRecords && !retried_) {
    // One missing record answer is asked for once more.
    remainingMs = kAlibiSilenceMs;
    retried_ = true;
    SendText(kNextRecordRequest);
    return;
  }
  // No answer to the request, a silence inside the header, or a second
  // silence among the records: the read is over.
  FinishAlibi(kAlibiFailed);
}

AlibiRecord CZEFOScale::GetAlibiRecord(std::int64_t index) {
  const std::size_t stored = records_.Size();
  if (index < 1 || static_cast<std::uint64_t>(index) > stored) {
    throw std::out_of_range("alibi record index " + std::to_string(index) + " outside 1.." + std::to_string(stored));
  }
  std::lock_guard lock(recordTextMutex_);
  records_.CopyLine(static_cast<std::size_t>(index - 1), recordText_);
  return AlibiRecordInPlace(recordText_);
}

std::int64_t CZEFOScale::GetAlibiRecordCount() { return recordCount_.load(); }

}  // namespace zefo
