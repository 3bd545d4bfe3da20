#include <cstdint>
#include <string>

#include "modules/tibbo_service.h"
#include "transports/ethernet.h"

// The Ethernet module's service replies as one datagram each: the status
// with its MAC address and owner, the version, the serial rate and the
// acceptance of a command.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  zefo::OwnerFromStatus(reply);
  zefo::MacFromStatus(reply);
  zefo::BaudRateFromReply(reply);
  for (const auto shape :
       {zefo::TibboReplyShape::acceptance, zefo::TibboReplyShape::value, zefo::TibboReplyShape::version}) {
    zefo::ReplyHasShape(reply, shape);
  }
  if (!reply.empty()) zefo::ParityCode(reply.front());
  return 0;
}
