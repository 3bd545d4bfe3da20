#include "core/transport_factory.h"

#include "core/pusty_interfejs.h"

namespace zefo {

std::unique_ptr<CInterfejs> CreateTransport(int kind) {
  switch (kind) {
    default:
      return std::make_unique<CPustyInterfejs>();
  }
}

}  // namespace zefo
