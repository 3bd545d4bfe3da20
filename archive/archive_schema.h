#ifndef ZEFO_ARCHIVE_ARCHIVE_SCHEMA_H
#define ZEFO_ARCHIVE_ARCHIVE_SCHEMA_H

#include <QString>
#include <vector>

struct sqlite3;

enum class SqlDialect { SQLite, PostgreSQL };

// The statements that take the schema from one version to the next.
using SchemaStep = std::vector<QString>;

// Every step from an empty database on, in order: step i leads to version
// i + 1. Steps are only ever appended; a released step never changes.
std::vector<SchemaStep> SchemaSteps(SqlDialect dialect);

// The SQL functions the SQLite steps call, added to a connection before it
// migrates: archive_unhex(TEXT) gives the 64 lower-case hex digits of a
// digest as its 32 bytes, any other value as it is. False when SQLite
// refuses them.
bool AddSchemaFunctions(sqlite3* database);

#endif
