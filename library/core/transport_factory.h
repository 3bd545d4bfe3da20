#ifndef ZEFO_CORE_TRANSPORT_FACTORY_H
#define ZEFO_CORE_TRANSPORT_FACTORY_H

#include <memory>

#include "core/interfejs.h"

namespace zefo {

enum ConnectionKind : int { kSerialKind = 0, kUsbKind = 1, kEthernetKind = 2 };

// A fresh transport with its construction defaults for the connection
// kind; the null transport for a kind that has none.
std::unique_ptr<CInterfejs> CreateTransport(int kind);

}  // namespace zefo

#endif
