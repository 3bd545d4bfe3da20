#include "archive_schema.h"

#include <sqlite3.h>

#include <array>

namespace {

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void Unhex(sqlite3_context* context, int, sqlite3_value** arguments) {
  sqlite3_value* value = arguments[0];
  std::array<unsigned char, 32> digest{};
  const unsigned char* text = sqlite3_value_type(value) == SQLITE_TEXT ? sqlite3_value_text(value) : nullptr;
  bool hex = text != nullptr && sqlite3_value_bytes(value) == 2 * static_cast<int>(digest.size());
  for (std::size_t i = 0; hex && i < digest.size(); ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    hex = high >= 0 && low >= 0;
    digest[i] = static_cast<unsigned char>(high << 4 | low);
  }
  // A value changed by hand stays as it is: verification then names it.
  if (!hex) {
    sqlite3_result_value(context, value);
    return;
  }
  sqlite3_result_blob(context, digest.data(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool AddSchemaFunctions(sqlite3* database) {
  return sqlite3_create_function_v2(database, "archive_unhex", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Unhex,
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::vector<SchemaStep> SchemaSteps(SqlDialect dialect) {
  const bool postgres = dialect == SqlDialect::PostgreSQL;
  const QString id = postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY");
  // Digests as their 32 bytes; a text that is no digest (changed by hand)
  // is kept as it is, so that verification still names its record.
  const auto unhex = [postgres](const char* column) {
    return postgres ? QStringLiteral(
                          "CASE WHEN %1 ~ '^[0-9a-f]{64}$' THEN decode(%1, 'hex') "
                          "ELSE convert_to(%1, 'UTF8') END")
                          .arg(QLatin1String(column))
                    : QStringLiteral("archive_unhex(%1)").arg(QLatin1String(column));
  };
  const QString recordColumns = QStringLiteral(
      "id, scale_id, position, import_id, record_number, record_date, record_time, number, user_id, product_id, "
      "net, gross, tare, unit, decimals, stable, conflict");
  // The SQLite records table from the third step on, after its scale,
  // position and import.
  const QString recordFieldsAfterReferences = QStringLiteral(
      "record_number BIGINT NOT NULL, record_date TEXT NOT NULL, record_time TEXT NOT NULL, "
      "number INTEGER NOT NULL, user_id TEXT NOT NULL, product_id TEXT NOT NULL, "
      "net DOUBLE PRECISION NOT NULL, gross DOUBLE PRECISION NOT NULL, "
      "tare DOUBLE PRECISION NOT NULL, unit INTEGER NOT NULL, decimals INTEGER NOT NULL, "
      "stable INTEGER NOT NULL, conflict INTEGER NOT NULL, content_digest BLOB NOT NULL, "
      "link BLOB NOT NULL, PRIMARY KEY (scale_id, position), "
      "UNIQUE (scale_id, record_number, content_digest)) WITHOUT ROWID");
  // The records' columns from the third step on.
  const QString keptRecordColumns = QStringLiteral(
      "scale_id, position, import_id, record_number, record_date, record_time, number, user_id, product_id, "
      "net, gross, tare, unit, decimals, stable, conflict, content_digest, link");
  std::vector<SchemaStep> steps{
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
  // 2: digests and links as 32 bytes instead of 64 hex digits, and a record
  // unique by its scale, number and content digest: the digest covers the
  // record's date and time, so the guarantee is the same with a third of the
  // index. The number first keeps the index growing at its end as a read's
  // records arrive, where the digest first would scatter every insert.
  if (postgres) {
    steps.push_back({
        QStringLiteral("ALTER TABLE records ALTER COLUMN content_digest TYPE BYTEA USING %1, "
                       "ALTER COLUMN link TYPE BYTEA USING %2")
            .arg(unhex("content_digest"), unhex("link")),
        QStringLiteral("ALTER TABLE scales ALTER COLUMN last_link TYPE BYTEA USING %1").arg(unhex("last_link")),
        // The first step's unique key got a name PostgreSQL chose.
        QStringLiteral("DO $$ DECLARE key_name TEXT; BEGIN "
                       "SELECT conname INTO STRICT key_name FROM pg_constraint "
                       "WHERE conrelid = 'records'::regclass AND contype = 'u' AND cardinality(conkey) = 5; "
                       "EXECUTE format('ALTER TABLE records DROP CONSTRAINT %I', key_name); END $$"),
        QStringLiteral(
            "ALTER TABLE records ADD CONSTRAINT records_content_key UNIQUE (scale_id, record_number, content_digest)"),
    });
  } else {
    // SQLite changes no column or constraint in place: the table is copied.
    steps.push_back({
        QStringLiteral(
            "CREATE TABLE records_v2 (id INTEGER PRIMARY KEY, "
            "scale_id BIGINT NOT NULL REFERENCES scales (id), "
            "position BIGINT NOT NULL, import_id BIGINT NOT NULL REFERENCES imports (id), "
            "record_number BIGINT NOT NULL, record_date TEXT NOT NULL, record_time TEXT NOT NULL, "
            "number INTEGER NOT NULL, user_id TEXT NOT NULL, product_id TEXT NOT NULL, "
            "net DOUBLE PRECISION NOT NULL, gross DOUBLE PRECISION NOT NULL, "
            "tare DOUBLE PRECISION NOT NULL, unit INTEGER NOT NULL, decimals INTEGER NOT NULL, "
            "stable INTEGER NOT NULL, conflict INTEGER NOT NULL, content_digest BLOB NOT NULL, "
            "link BLOB NOT NULL, UNIQUE (scale_id, position), UNIQUE (scale_id, record_number, content_digest))"),
        QStringLiteral("INSERT INTO records_v2 (%1, content_digest, link) SELECT %1, %2, %3 FROM records ORDER BY id")
            .arg(recordColumns, unhex("content_digest"), unhex("link")),
        QStringLiteral("DROP TABLE records"),
        QStringLiteral("ALTER TABLE records_v2 RENAME TO records"),
        QStringLiteral("UPDATE scales SET last_link = %1").arg(unhex("last_link")),
    });
  }
  // 3: the records kept in the order of their (scale, position) key instead
  // of under a row number of their own: one b-tree fewer to grow with every
  // record, the content key the only other one. Both keys stay unique in the
  // database, which stations archiving the same scale at once rely on.
  if (postgres) {
    steps.push_back({
        QStringLiteral("ALTER TABLE records DROP COLUMN id"),
        // The first step's (scale_id, position) key got a name PostgreSQL chose.
        QStringLiteral("DO $$ DECLARE key_name TEXT; BEGIN "
                       "SELECT conname INTO STRICT key_name FROM pg_constraint "
                       "WHERE conrelid = 'records'::regclass AND contype = 'u' AND cardinality(conkey) = 2; "
                       "EXECUTE format('ALTER TABLE records DROP CONSTRAINT %I', key_name); END $$"),
        QStringLiteral("ALTER TABLE records ADD CONSTRAINT records_pkey PRIMARY KEY (scale_id, position)"),
    });
  } else {
    // The tables are copied under their own names, the scales' last link now
    // declared as the bytes it holds. The old tables are renamed first, so
    // that the references between them follow, and dropped children first.
    const QString scaleColumns = QStringLiteral("id, scale_type, serial_number, record_count, last_link");
    const QString importColumns = QStringLiteral(
        "id, scale_id, imported_at, station, column_header, records_read, records_new, records_known, "
        "records_conflicting");
    steps.push_back({
        QStringLiteral("ALTER TABLE records RENAME TO records_v2"),
        QStringLiteral("ALTER TABLE imports RENAME TO imports_v2"),
        QStringLiteral("ALTER TABLE scales RENAME TO scales_v2"),
        QStringLiteral("CREATE TABLE scales (id INTEGER PRIMARY KEY, scale_type TEXT NOT NULL, "
                       "serial_number BIGINT NOT NULL, record_count BIGINT NOT NULL, last_link BLOB NOT NULL, "
                       "UNIQUE (scale_type, serial_number))"),
        QStringLiteral("CREATE TABLE imports (id INTEGER PRIMARY KEY, scale_id BIGINT NOT NULL REFERENCES scales (id), "
                       "imported_at TEXT NOT NULL, station TEXT NOT NULL, column_header TEXT NOT NULL, "
                       "records_read BIGINT NOT NULL, records_new BIGINT NOT NULL, "
                       "records_known BIGINT NOT NULL, records_conflicting BIGINT NOT NULL)"),
        QStringLiteral("CREATE TABLE records (scale_id BIGINT NOT NULL REFERENCES scales (id), "
                       "position BIGINT NOT NULL, import_id BIGINT NOT NULL REFERENCES imports (id), ") +
            recordFieldsAfterReferences,
        QStringLiteral("INSERT INTO scales (%1) SELECT %1 FROM scales_v2 ORDER BY id").arg(scaleColumns),
        QStringLiteral("INSERT INTO imports (%1) SELECT %1 FROM imports_v2 ORDER BY id").arg(importColumns),
        QStringLiteral("INSERT INTO records (%1) SELECT %1 FROM records_v2 ORDER BY scale_id, position")
            .arg(keptRecordColumns),
        QStringLiteral("DROP TABLE records_v2"),
        QStringLiteral("DROP TABLE imports_v2"),
        QStringLiteral("DROP TABLE scales_v2"),
    });
  }
  // 4: the records' references to their scale and import checked at the
  // commit instead of after every statement. A statement that may fail half
  // way through its rows after another already changed them needs an undo
  // record of every page it touches; with the references deferred and the
  // rows inserted to stop at the first refused one, SQLite needs none. A
  // refused row or a broken reference still fails the import, which then
  // rolls back as a whole.
  if (postgres) {
    // The references got names PostgreSQL chose.
    steps.push_back({
        QStringLiteral("DO $$ DECLARE key_name TEXT; BEGIN "
                       "FOR key_name IN SELECT conname FROM pg_constraint "
                       "WHERE conrelid = 'records'::regclass AND contype = 'f' LOOP "
                       "EXECUTE format('ALTER TABLE records ALTER CONSTRAINT %I DEFERRABLE INITIALLY DEFERRED', "
                       "key_name); END LOOP; END $$"),
    });
  } else {
    // SQLite changes no constraint in place: the table is copied. Nothing
    // refers to the records, so renaming them moves no reference.
    steps.push_back({
        QStringLiteral("ALTER TABLE records RENAME TO records_v3"),
        QStringLiteral(
            "CREATE TABLE records (scale_id BIGINT NOT NULL REFERENCES scales (id) DEFERRABLE INITIALLY DEFERRED, "
            "position BIGINT NOT NULL, "
            "import_id BIGINT NOT NULL REFERENCES imports (id) DEFERRABLE INITIALLY DEFERRED, ") +
            recordFieldsAfterReferences,
        QStringLiteral("INSERT INTO records (%1) SELECT %1 FROM records_v3 ORDER BY scale_id, position")
            .arg(keptRecordColumns),
        QStringLiteral("DROP TABLE records_v3"),
    });
  }
  // 5: the bytes the scale sent for each text, beside what they read as,
  // where that text's UTF-8 is not them (ArchivedTextColumns); NULL in
  // every record before, whose texts' UTF-8 are what their chain hashed.
  // Columns added at the end change no row: nothing is copied.
  const QString bytesType = postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
  SchemaStep textBytes;
  for (const char* column : {"record_date_bytes", "record_time_bytes", "user_id_bytes", "product_id_bytes"}) {
    textBytes.push_back(QStringLiteral("ALTER TABLE records ADD COLUMN %1 %2").arg(QLatin1String(column), bytesType));
  }
  steps.push_back(textBytes);
  return steps;
}
