#ifndef ZEFO_ARCHIVE_ARCHIVED_TEXT_H
#define ZEFO_ARCHIVE_ARCHIVED_TEXT_H

#include <QByteArray>
#include <QVariant>
#include <string>
#include <string_view>

#include "scale_text_decoder.h"

// How the records table keeps a text of the scale's: its text column holds
// what the bytes read as in the import's encoding, for people and programs
// that query the database; its bytes column holds the bytes themselves, but
// only where that text's UTF-8 is not them (another code page, or bytes
// that are no UTF-8). A NULL bytes column means the text's UTF-8 are the
// bytes: so it reads for every record archived before the bytes were kept,
// whose chain was computed that way.
struct ArchivedTextColumns {
  std::string_view text;  // UTF-8
  bool keepBytes = false;
};

// The columns of `bytes`; the text views `bytes` or `scratch`.
ArchivedTextColumns ArchivedTextColumnsOf(const QByteArray& bytes, ScaleTextDecoder& decoder, std::string& scratch);

// The bytes a text and a bytes column stand for.
QByteArray ArchivedBytes(const QVariant& text, const QVariant& bytes);

#endif
