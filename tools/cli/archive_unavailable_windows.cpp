#include "archive_command.h"
#include "cli_errors.h"
#include "commands.h"

// The archive keeps its records through Qt's SQL module, which this build
// has not: its commands say so instead of failing on the way.
namespace zefocli {
namespace {

[[noreturn]] void ArchiveMissing() {
  throw UsageError("the archive is not part of this build; archive the records with the manager or the Linux tool");
}

}  // namespace

int UseArchive(CZEFOScaleInterface&, const CliOptions&) { ArchiveMissing(); }

std::string ArchiveCompleteRead(CZEFOScaleInterface&, std::int64_t, const std::string&) { ArchiveMissing(); }

}  // namespace zefocli
