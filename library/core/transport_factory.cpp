#include "core/transport_factory.h"

#include "core/pusty_interfejs.h"
#include "transports/ethernet.h"
#include "transports/serial_port.h"
#include "transports/usb.h"

namespace zefo {

std::unique_ptr<CInterfejs> CreateTransport(int kind) {
  switch (kind) {
    case kSerialKind:
      return std::make_unique<CSerialPort>();
    case kUsbKind:
      return std::make_unique<CUSB>();
    case kEthernetKind:
      return std::make_unique<CEthernet>();
    default:
      return std::make_unique<CPustyInterfejs>();
  }
}

}  // namespace zefo
