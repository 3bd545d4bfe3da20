#ifndef ZEFO_TOOLS_CLI_ARCHIVE_COMMAND_H
#define ZEFO_TOOLS_CLI_ARCHIVE_COMMAND_H

#include <cstdint>
#include <string>

#include "zefoscale.h"

// The tool's side of the archive: "read --archive" and the checksum beside
// every CSV file it writes. The archive's place comes from the manager's
// settings (group "Archive"), so that both use the same archive.
namespace zefocli {

// Archives the records of a read that ended well (indices `count` down to
// 1, the manager's order) and returns the note for the user: "N new records
// archived, K already known". Throws FailedError saying why it could not.
std::string ArchiveCompleteRead(CZEFOScaleInterface& scale, std::int64_t count, const std::string& encoding);

// The line of FILE.sha256 for a CSV file the tool wrote, for
// `sha256sum -c`. FailedError when FILE cannot be read.
std::string CsvChecksumLine(const std::string& path);

}  // namespace zefocli

#endif
