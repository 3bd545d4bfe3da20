#include "archive_schema.h"

std::vector<SchemaStep> SchemaSteps(SqlDialect dialect) {
  const QString id = dialect == SqlDialect::PostgreSQL ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                                       : QStringLiteral("INTEGER PRIMARY KEY");
  return {
      // 1: scales, imports and records with their chain.
      {
          QStringLiteral("CREATE TABLE scales (id %1, scale_type TEXT NOT NULL, serial_number BIGINT NOT NULL, "
                         "record_count BIGINT NOT NULL, last_link TEXT NOT NULL, "
                         "UNIQUE (scale_type, serial_number))")
              .arg(id),
          QStringLiteral("CREATE TABLE imports (id %1, scale_id BIGINT NOT NULL REFERENCES scales (id), "
                         "imported_at TEXT NOT NULL, station TEXT NOT NULL, column_header TEXT NOT NULL, "
                         "records_read BIGINT NOT NULL, records_new BIGINT NOT NULL, "
                         "records_known BIGINT NOT NULL, records_conflicting BIGINT NOT NULL)")
              .arg(id),
          // position: the archive order within the scale, from 1; conflict: a
          // record whose key was archived before with other content.
          QStringLiteral("CREATE TABLE records (id %1, scale_id BIGINT NOT NULL REFERENCES scales (id), "
                         "position BIGINT NOT NULL, import_id BIGINT NOT NULL REFERENCES imports (id), "
                         "record_number BIGINT NOT NULL, record_date TEXT NOT NULL, record_time TEXT NOT NULL, "
                         "number INTEGER NOT NULL, user_id TEXT NOT NULL, product_id TEXT NOT NULL, "
                         "net DOUBLE PRECISION NOT NULL, gross DOUBLE PRECISION NOT NULL, "
                         "tare DOUBLE PRECISION NOT NULL, unit INTEGER NOT NULL, decimals INTEGER NOT NULL, "
                         "stable INTEGER NOT NULL, conflict INTEGER NOT NULL, content_digest TEXT NOT NULL, "
                         "link TEXT NOT NULL, UNIQUE (scale_id, position), "
                         "UNIQUE (scale_id, record_number, record_date, record_time, content_digest))")
              .arg(id),
      },
  };
}
