#ifndef ZEFO_TESTS_ARCHIVE_ARCHIVE_BACKENDS_H
#define ZEFO_TESTS_ARCHIVE_ARCHIVE_BACKENDS_H

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <vector>

#include "archive_record.h"
#include "archive_settings.h"

enum class Backend { SQLite, PostgreSQL };

std::string BackendName(Backend backend);
inline void PrintTo(Backend backend, std::ostream* out) { *out << BackendName(backend); }

// Settings for a new, empty archive on the backend: an SQLite file in a
// temporary folder, or a new database of the test program's own PostgreSQL
// server. Returns false, with the reason, when PostgreSQL is not installed;
// the caller skips then, unless ZEFO_REQUIRE_POSTGRES is set, as in CI.
bool NewArchive(Backend backend, const QTemporaryDir& folder, ArchiveSettings& settings, std::string& whyNot);

// Records first..last of a scale, oldest first, each with content of its own.
std::vector<ArchiveRecord> RecordsNumbered(std::int64_t first, std::int64_t last);

#define ZEFO_NEW_ARCHIVE_OR_SKIP(backend, folder, settings)                     \
  do {                                                                          \
    std::string whyNot;                                                         \
    if (!NewArchive(backend, folder, settings, whyNot)) {                       \
      if (qEnvironmentVariableIsSet("ZEFO_REQUIRE_POSTGRES")) FAIL() << whyNot; \
      GTEST_SKIP() << whyNot;                                                   \
    }                                                                           \
  } while (false)

#endif
