#ifndef ZEFO_ARCHIVE_ARCHIVE_SCHEMA_H
#define ZEFO_ARCHIVE_ARCHIVE_SCHEMA_H

#include <QString>
#include <vector>

enum class SqlDialect { SQLite, PostgreSQL };

// The statements that take the schema from one version to the next.
using SchemaStep = std::vector<QString>;

// Every step from an empty database on, in order: step i leads to version
// i + 1. Steps are only ever appended; a released step never changes.
std::vector<SchemaStep> SchemaSteps(SqlDialect dialect);

#endif
