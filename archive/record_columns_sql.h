#ifndef ZEFO_ARCHIVE_RECORD_COLUMNS_SQL_H
#define ZEFO_ARCHIVE_RECORD_COLUMNS_SQL_H

// The records table's columns in the order both writers bind them.
inline constexpr const char* kInsertRecordsPrefix =
    "INSERT INTO records (scale_id, position, import_id, record_number, record_date, record_time, number, "
    "user_id, product_id, net, gross, tare, unit, decimals, stable, conflict, content_digest, link) VALUES ";
inline constexpr const char* kRecordValuesPlaces = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr int kRecordColumnCount = 18;

#endif
