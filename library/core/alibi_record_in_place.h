#ifndef ZEFO_CORE_ALIBI_RECORD_IN_PLACE_H
#define ZEFO_CORE_ALIBI_RECORD_IN_PLACE_H

#include <string>

#include "zefoscale.h"

namespace zefo {

// The record of a record line whose texts point into the line itself: each
// text field's closing ';' is overwritten with a zero byte, so one copy of
// the line holds all four texts. They stay valid until `line` changes. A
// missing text field reads "". Throws as ParseAlibiRecordLine does.
AlibiRecord AlibiRecordInPlace(std::string& line);

}  // namespace zefo

#endif
