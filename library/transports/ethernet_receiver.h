#ifndef ZEFO_TRANSPORTS_ETHERNET_RECEIVER_H
#define ZEFO_TRANSPORTS_ETHERNET_RECEIVER_H

#include <optional>

#include "platform/named_thread.h"
#include "platform/net_socket.h"
#include "transports/ethernet.h"

namespace zefo {

// Collects what arrives on the transport's socket and hands each block to
// the transport. Runs from construction; the destructor wakes and joins it,
// and only then may the socket close.
class CEthernet::ReceiverThread {
 public:
  // One receive takes at most this much; a longer datagram is cut.
  static constexpr std::size_t kBufferSize = 512;

  ReceiverThread(CEthernet& owner, NetSocket& socket, Ipv4Endpoint remote);
  ReceiverThread(const ReceiverThread&) = delete;
  ReceiverThread& operator=(const ReceiverThread&) = delete;
  ~ReceiverThread();

 private:
  void Execute();
  // A block is kept unless it is a unicast UDP datagram from someone else.
  bool Accepts(const Ipv4Endpoint& sender) const;
  // In broadcast mode every UDP sender is noted as a responder.
  std::optional<std::uint32_t> Responder(const Ipv4Endpoint& sender) const;

  CEthernet& owner_;
  NetSocket& socket_;
  const Ipv4Endpoint remote_;
  NamedThread thread_;
};

}  // namespace zefo

#endif
