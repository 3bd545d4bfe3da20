// The library's connection kinds.
#ifndef ZEFO_MANAGER_CONNECTION_KIND_H
#define ZEFO_MANAGER_CONNECTION_KIND_H

enum ConnectionKind : int { kSerialKind = 0, kUsbKind = 1, kEthernetKind = 2 };

#endif
